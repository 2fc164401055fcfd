/*
 * Draws a form of six labelled fields, fills it with the stored sample address and then edits the
 * fields once from top to bottom, writing directly into the shared SampleAddress.
 */
#include "editors/sample_address.h"

#include <array>
#include <string>

#include "editors/editor_steps.h"
#include "platform/text/cp437.h"
#include "platform/console/video.h"
#include "parameter_set/parameters.h"
#include "ui/fields.h"
#include "ui/screen.h"

namespace {

// A label must be 13 characters wide after conversion, so that the > lands in column 14 and the
// field starts in column 15. An entry's index picks both the screen row and the SampleAddress
// element, so reordering entries changes what stored values mean.
struct AddressField {
  const char* label;  // UTF-8; the field marks follow it
  int width;
};

// Elements 0 to 5 of the sample address, rows 7 to 12, fields from column 15.
constexpr std::array<AddressField, 6> kFields{{
    {"  Nunner     ", 8},
    {"  Name       ", 30},
    {"  Straße     ", 30},
    {"  PLZ./Ort   ", 30},
    {"  Telefon    ", 30},
    {"  Geburtstag ", 10},
}};

}  // namespace

void EditSampleAddress() {
  SetColour(14, 6);
  DrawFrame();
  WriteRow(5, "  MUSTERADRESSE");
  for (std::size_t i = 0; i < kFields.size(); ++i) {
    const AddressField& field = kFields[i];
    WriteRow(7 + static_cast<int>(i),
             Utf8ToCp437(field.label) + ">" + std::string(field.width, ' ') + "<");
  }
  for (std::size_t i = 0; i < kFields.size(); ++i)
    ShowField(7 + static_cast<int>(i), 15, kFields[i].width, SampleAddress[i]);
  for (std::size_t i = 0; i < kFields.size(); ++i) {
    EditField(7 + static_cast<int>(i), 15, kFields[i].width, SampleAddress[i]);
    RemoveLeadingBlanks(SampleAddress[i]);
  }
}
