// platform.ini: what stands behind the drive letters, the printer and the command VELKORA.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/host/settings.h"

namespace {

TEST(PlatformSettings, DefaultsAndParsedValues) {
  std::filesystem::path folder = "/katalog";
  PlatformSettings defaults = ParsePlatformSettings("", folder);
  EXPECT_EQ(defaults.drives.at('A').path, folder / "diskettes" / "a");
  EXPECT_EQ(defaults.drives.at('B').formatKb, 1440);
  EXPECT_EQ(defaults.printerFile, folder / "LPT1.PRN");
  EXPECT_TRUE(defaults.catalogueCommand.empty());

  PlatformSettings parsed = ParsePlatformSettings(
      "# comment\n[drive A]\ntype = folder\npath = /media/floppy\ncapacity = 1457664\n"
      "[drive B]\nformat = 720\n[printer]\ncommand = lpr -P laser\n"
      "[catalogue]\ncommand = velkora-view\n[drive C]\npath = x\nkaputt\n",
      folder);
  EXPECT_EQ(parsed.drives.at('A').type, DriveSettings::Type::kFolder);
  EXPECT_EQ(parsed.drives.at('A').path, "/media/floppy");
  EXPECT_EQ(parsed.drives.at('A').capacityBytes.value_or(0), 1457664u);
  EXPECT_EQ(parsed.drives.at('B').formatKb, 720);
  EXPECT_EQ(parsed.printerCommand, "lpr -P laser");
  EXPECT_EQ(parsed.catalogueCommand, "velkora-view");
  EXPECT_NE(parsed.problems.find("Zeile 13"), std::string::npos);
  EXPECT_NE(parsed.problems.find("Zeile 14"), std::string::npos);

  PlatformSettings cd = ParsePlatformSettings(
      "[drive B]\ntype = cd\nsize = 700\nweb = yes\n[drive A]\ntype = cd\nfile = /srv/a.iso\n"
      "size = 0\nweb = vielleicht\n[drive D]\ntype = folder\npath = /media/usb\nweb = ja\n",
      folder);
  EXPECT_EQ(cd.drives.at('B').type, DriveSettings::Type::kCd);
  EXPECT_EQ(cd.drives.at('B').file, folder / "katalog.iso");
  EXPECT_EQ(cd.drives.at('B').sizeMb, 700);
  EXPECT_TRUE(cd.drives.at('B').web);
  EXPECT_EQ(cd.drives.at('A').file, "/srv/a.iso");
  EXPECT_EQ(cd.drives.at('A').sizeMb, 650);
  EXPECT_FALSE(cd.drives.at('A').web);
  EXPECT_TRUE(cd.drives.at('D').web);
  EXPECT_NE(cd.problems.find("Zeile 8: unbekannte oder ung\u00fcltige Einstellung 'size'"),
            std::string::npos)
      << cd.problems;
  EXPECT_NE(cd.problems.find("Zeile 9"), std::string::npos) << cd.problems;

  PlatformSettings web = ParsePlatformSettings(
      "[web]\nowner = Hans Muster\nemail = bestellung@example.de\nphone = 0621 123\n"
      "vat_id = DE123456789\ntext = Kleinunternehmer\naddress = https://example.de/katalog\n"
      "currency = EUR\nfarbe = rot\n",
      folder);
  EXPECT_EQ(web.web.owner, "Hans Muster");
  EXPECT_EQ(web.web.email, "bestellung@example.de");
  EXPECT_EQ(web.web.phone, "0621 123");
  EXPECT_EQ(web.web.vatId, "DE123456789");
  EXPECT_EQ(web.web.text, "Kleinunternehmer");
  EXPECT_EQ(web.web.address, "https://example.de/katalog");
  EXPECT_EQ(web.web.currency, "EUR");
  EXPECT_EQ(web.problems, "platform.ini Zeile 9: unbekannte Einstellung 'farbe'\n");
}

TEST(PlatformSettings, MistakesAreNamedWithTheirLineAndTheDefaultsHold) {
  const std::filesystem::path folder = "/katalog";
  struct Case {
    const char* text;
    const char* problems;  // every line of them
  };
  const Case kCases[] = {
      // A byte-order mark before the first section is no mistake.
      {"\xEF\xBB\xBF[drive A]\ntype = folder\npath = /media/usb\n", ""},
      // The kind of drive in any case.
      {"[drive A]\ntype = Folder\npath = /media/usb\n", ""},
      // An unknown section is named once, not with each of its lines.
      {"[drucker]\nfile = X.PRN\ncommand = lpr\n[drive A]\ntype = folder\npath = /media/usb\n",
       "platform.ini Zeile 1: unbekannter Abschnitt [drucker]\n"},
      // An empty path would make the catalogue folder the drive.
      {"[drive A]\ntype = folder\npath = /media/usb\npath =\n",
       "platform.ini Zeile 4: 'path' ohne Wert\n"},
      {"[printer]\nfile =  \n", "platform.ini Zeile 2: 'file' ohne Wert\n"},
      {"[drive A]\ntyp = folder\n",
       "platform.ini Zeile 2: unbekannte oder ung\u00fcltige Einstellung 'typ'\n"},
      // A line added above the old one that was left in place: the second is named and not used.
      {"[drive A]\ntype = folder\npath = /media/usb\ntype = diskette\npath = diskettes/a\n",
       "platform.ini Zeile 4: 'type' steht in diesem Abschnitt schon in Zeile 2\n"
       "platform.ini Zeile 5: 'path' steht in diesem Abschnitt schon in Zeile 3\n"},
      // A line that could not be used sets nothing, so a corrected line after it is no repeat.
      {"[drive A]\ntype = ordner\ntype = folder\npath = /media/usb\n",
       "platform.ini Zeile 2: unbekannte oder ung\u00fcltige Einstellung 'type'\n"},
      // A later section for the same drive (the sample's alternatives) changes it on purpose.
      {"[drive A]\ntype = diskette\npath = diskettes/a\n[drive A]\ntype = folder\n"
       "path = /media/usb\n",
       ""},
      {"[printer]\ncommand = lpr\ncommand = lp\n",
       "platform.ini Zeile 3: 'command' steht in diesem Abschnitt schon in Zeile 2\n"},
  };
  for (const Case& c : kCases) {
    PlatformSettings parsed = ParsePlatformSettings(c.text, folder);
    EXPECT_EQ(parsed.problems, c.problems) << c.text;
    if (parsed.drives.at('A').type == DriveSettings::Type::kFolder) {
      EXPECT_EQ(parsed.drives.at('A').path, "/media/usb") << c.text;
    }
    EXPECT_EQ(parsed.printerFile, folder / "LPT1.PRN") << c.text;
    if (std::string(c.text).find("/media/usb") != std::string::npos) {
      EXPECT_EQ(parsed.drives.at('A').type, DriveSettings::Type::kFolder) << c.text;
    }
    if (std::string(c.text).starts_with("[printer]\ncommand = lpr")) {
      EXPECT_EQ(parsed.printerCommand, "lpr") << c.text;
    }
  }
}

}  // namespace
