#pragma once
// The order's texts that the control file's writer, the viewer and the web export all read the
// same way: the payment types' list entries and the customer's address form. Code page 437.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// A payment type's list entry: its hotkey, its name padded to kPaymentNameWidth, the cost mark,
// its cost and the currency.
constexpr std::size_t kPaymentNameWidth = 44;
constexpr std::string_view kCostMark = " \xAF ";  // " » "

// The six labels of the customer's address, each padded to kAddressLabelWidth in the form and
// ended by the field mark.
constexpr std::size_t kAddressLabelWidth = 10;
constexpr char kFieldMark = '\x10';  // ►
// "Straße" with ß as code page 437's byte 0xE1 (octal, as a hex escape would take the "e").
constexpr std::array<std::string_view, 6> kAddressLabels{
    {"Kunden-Nr.", "Name", "Stra\341e+Nr.", "PLZ. + Ort", "Telefonnr.", "Geboren am"}};

// The address form's record: ESC, then the typed lines "0", "3" + each padded label and its
// field mark, "0", each ended by "|".
std::string AddressFormRecord();
