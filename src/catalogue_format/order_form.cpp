/*
 * Builds the address form's record as one string, without the record terminator.
 */
#include "catalogue_format/order_form.h"

#include "catalogue_format/record_format.h"

std::string AddressFormRecord() {
  // Two literals, because the hex escape would otherwise take the "0" as a further digit.
  std::string form =
      "\x1b"
      "0|";
  for (std::string_view label : kAddressLabels)
    form += "3" + FixedWidth(label, kAddressLabelWidth) + kFieldMark + "|";
  return form + "0|";
}
