#pragma once
// The date and time of day, as DOS keeps them: the host's local time.
struct DosDateTime {
  int year = 1980;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};
DosDateTime DosNow();
