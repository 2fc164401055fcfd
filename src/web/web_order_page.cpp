/*
 * Builds the order page and the script that goes with it, both returned as strings. OrderPage lays
 * out address, prices, payment types and a form to print, and adds AppendMailForm's section when
 * the dealer's settings hold an e-mail address. OrderScript works in the browser on the ids, names
 * and classes that AppendMailForm writes, so the two must change together. Catalogue text goes
 * through Html, the dealer's settings through Utf8Html. SiteInfo must be filled before OrderPage
 * is called.
 */
#include <algorithm>

#include "catalogue_format/order_form.h"
#include "platform/text/cp437.h"
#include "platform/text/runtime.h"
#include "web/web_escape.h"
#include "web/web_page_frame.h"
#include "web/web_pages.h"

namespace {

// The six labels of the customer's address, without the field marks they end in.
std::vector<std::string> AddressLabels(const Catalogue& catalogue) {
  // Works on a copy and falls back to the built-in kAddressLabels when the catalogue brings none,
  // so both order forms get their address rows. A label of marks and blanks alone becomes empty
  // but stays in the list.
  std::vector<std::string> labels = catalogue.addressLabels;
  if (labels.empty()) labels.assign(kAddressLabels.begin(), kAddressLabels.end());
  for (std::string& label : labels) {
    // Marks and blanks go in one loop because they may alternate at the end; the empty test comes
    // first, as back() needs a character.
    while (!label.empty() && (label.back() == kFieldMark || label.back() == ' '))
      label.pop_back();
  }
  return labels;
}

// The order to fill in in the browser: hidden until its script shows it, so that without script
// nothing is offered that would not work; the script makes a mailto: link of what is chosen.
void AppendMailForm(std::string& out, const Catalogue& catalogue, const std::string& email) {
  const OrderTerms& order = catalogue.order;
  out += "<section class=\"seite nicht-drucken\">\n<h2>Bestellung per E-Mail</h2>\n"
         "<form id=\"mailform\" class=\"mailform\" hidden action=\"bestellen.html\" "
         "method=\"get\" data-an=\"" + Utf8Html(email) + "\">\n";
  out += "<label for=\"medium\">Datentr\u00e4ger</label><select id=\"medium\" name=\"medium\">";
  // The options have no value attribute, so the browser takes their text as the value: it is what
  // the script writes into the order and what ?medium= in the page's address has to match.
  for (const Medium& medium : order.media)
    out += "<option>" + Html(Trim(medium.name)) + "</option>";
  out += "</select>\n<label for=\"anzahl\">Anzahl</label><input id=\"anzahl\" name=\"anzahl\" "
         "type=\"number\" min=\"1\" max=\"999\" value=\"1\">\n"
         "<label for=\"posten\">Gew\u00fcnschte Texte und Programme (je Zeile eines)</label>"
         "<textarea id=\"posten\" name=\"posten\" rows=\"5\"></textarea>\n";
  out += "<label for=\"zahlung\">Zahlungsweise</label><select id=\"zahlung\" name=\"zahlung\">";
  for (const PaymentType& payment : order.payments)
    out += "<option>" + Html(Trim(payment.name)) + "</option>";
  out += "</select>\n<label for=\"ziel\">Lieferung</label><select id=\"ziel\" name=\"ziel\">"
         "<option>Inlandsbestellung</option><option>Auslandsbestellung</option></select>\n";
  // Address fields are named by number, a1, a2 and so on, since the labels come from the catalogue
  // and may hold blanks or repeat. The script finds the label of a field by its id, so label and
  // input must carry the same one.
  int field = 0;
  for (const std::string& label : AddressLabels(catalogue)) {
    std::string id = "a" + std::to_string(++field);
    out += "<label for=\"" + id + "\">" + Html(label) + "</label><input id=\"" + id +
           "\" name=\"" + id + "\" type=\"text\" maxlength=\"80\">\n";
  }
  // The link stands outside the form but shares the class mailform, by which the script uncovers
  // both. The script tag must stay behind them: the script runs as soon as it is loaded and looks
  // up mailform and mailto at once.
  out += "<button type=\"submit\">Bestellung per E-Mail</button>\n</form>\n"
         "<p class=\"mailform\" hidden><a id=\"mailto\" href=\"mailto:" + Utf8Html(email) +
         "\">Diese Bestellung als E-Mail</a></p>\n<script src=\"bestellen.js\"></script>\n"
         "</section>\n";
}

}  // namespace

std::string OrderPage(const Catalogue& catalogue) {
  const OrderTerms& order = catalogue.order;
  const std::string email = SiteInfo().web.email;
  // The script cuts "Bestellen" and the dash off this title to name the catalogue in the mail, so
  // the pattern in OrderScript must follow a change here. CatalogueName returns HTML and must not
  // be escaped again.
  std::string out = PageStart({"Bestellen &#8211; " + CatalogueName(catalogue),
                               "Preise, Datentr\u00e4ger, Zahlungsweisen und Bestellformular des "
                               "Katalogs " + CatalogueName(catalogue) + ".",
                               kWebOrderPage, "bestellen"});
  out += "<section class=\"seite\">\n<h1>Bestellen</h1>\n";
  if (email.empty()) {
    out +=
        "<p>Drucken Sie das Bestellformular unten aus (Strg+P druckt nur das Formular), "
        "f\u00fcllen Sie es aus und senden Sie es an den H\u00e4ndler:</p>\n";
  } else {
    out += "<p>Bestellen Sie per E-Mail an <a href=\"mailto:" + Utf8Html(email) + "\">" +
           Utf8Html(email) +
           "</a>: das Formular unten \u00f6ffnet Ihr E-Mail-Programm mit der fertigen "
           "Bestellung. Oder drucken Sie das Bestellformular aus (Strg+P druckt nur das "
           "Formular) und senden es an den H\u00e4ndler:</p>\n";
  }
  out += "<p class=\"anschrift\">";
  for (const std::string& line : catalogue.dealerAddress)
    if (!Trim(line).empty()) out += AddressLineHtml(line) + "<br>\n";
  if (!SiteInfo().web.phone.empty()) {
    // TelHref gives an empty string for a number it makes no link of, which is then shown as plain
    // text. The link needs no escaping, as it holds nothing but tel:, digits and perhaps a plus.
    std::string href = TelHref(SiteInfo().web.phone);
    out += "Telefon: " + (href.empty() ? Utf8Html(SiteInfo().web.phone)
                                       : "<a href=\"" + href + "\">" +
                                             Utf8Html(SiteInfo().web.phone) + "</a>") +
           "<br>\n";
  }
  out += "</p>\n";

  out += "<h2>Datentr\u00e4ger und Preise je St\u00fcck</h2>\n";
  if (order.media.empty()) {
    out += "<p>Dieser Katalog nennt keine Datentr\u00e4ger.</p>\n";
  } else {
    out += "<div class=\"tabelle\"><table>\n<thead><tr><th>Datentr\u00e4ger</th>";
    // The head takes its columns from tierStarts and the rows take theirs from pricesHundredths.
    // The two are not compared here, so the columns line up when both lists have the same length.
    for (const std::string& start : order.tierStarts)
      out += "<th>ab " + Html(start) + " St\u00fcck</th>";
    out += "</tr></thead>\n<tbody>\n";
    for (const Medium& medium : order.media) {
      out += "<tr><td>" + Html(medium.name) + "</td>";
      for (int price : medium.pricesHundredths)
        out += "<td class=\"betrag\">" + Amount(price) + "</td>";
      out += "</tr>\n";
    }
    out += "</tbody>\n</table></div>\n";
  }
  out += "<p>HD-Zuschlag je Diskette: 3\u00bd Zoll " + Amount(order.surchargeLargeHundredths) +
         ", 5\u00bc Zoll " + Amount(order.surchargeSmallHundredths) + ".</p>\n";
  auto colourList = [&](const std::vector<std::string>& colours) {
    std::string list;
    for (const std::string& colour : colours) list += (list.empty() ? "" : ", ") + Html(colour);
    return list.empty() ? std::string("keine Angabe") : list;
  };
  out += "<p>Diskettenfarben: 5\u00bc Zoll: " + colourList(order.coloursSmall) +
         "; 3\u00bd Zoll: " + colourList(order.coloursLarge) + ".</p>\n";

  out += "<h2>Zahlungsweise und Versand</h2>\n";
  if (order.payments.empty()) {
    out += "<p>Dieser Katalog nennt keine Zahlungsweisen.</p>\n";
  } else {
    out += "<div class=\"tabelle\"><table>\n<tbody>\n";
    // The cost of a payment type is catalogue text and not a count of hundredths, so it goes
    // through CostText instead of Amount.
    for (const PaymentType& payment : order.payments) {
      out += "<tr><td>" + Html(payment.name) + "</td><td class=\"betrag\">" +
             CostText(payment.cost) + "</td></tr>\n";
    }
    out += "</tbody>\n</table></div>\n";
  }
  // Zero or less counts as no surcharge stated, which the page words as foreign orders by
  // arrangement only.
  if (order.foreignCostHundredths > 0) {
    out += "<p>Bestellungen aus dem Ausland kosten zus\u00e4tzlich " +
           Amount(order.foreignCostHundredths) + ".</p>\n";
  } else {
    out +=
        "<p>Bestellungen aus dem Ausland nimmt der H\u00e4ndler nur nach Absprache an; "
        "ein Auslandsaufschlag ist nicht angegeben.</p>\n";
  }
  out += "</section>\n";
  // Without an e-mail address the script tag is left out along with the form, since AppendMailForm
  // writes both.
  if (!email.empty()) AppendMailForm(out, catalogue, email);

  // The form: what the catalogue program would print, to be filled in by hand.
  out += "<section class=\"seite formular\">\n<h2>Bestellformular</h2>\n";
  for (const std::string& line : order.orderHeadLines)
    if (!line.empty()) out += "<pre>" + AddressLineHtml(line) + "</pre>\n";
  out += "<p><strong>An:</strong><br>\n";
  for (const std::string& line : catalogue.dealerAddress)
    if (!Trim(line).empty()) out += AddressLineHtml(line) + "<br>\n";
  out += "</p>\n<h3>Absender</h3>\n<table class=\"felder\">\n";
  for (const std::string& label : AddressLabels(catalogue))
    out += "<tr><th>" + Html(label) + "</th><td class=\"feld\"></td></tr>\n";
  out +=
      "</table>\n<h3>Bestellte Texte und Programme</h3>\n<table class=\"posten\">\n"
      "<thead><tr><th>Nr.</th><th>Bezeichnung</th><th>Datentr\u00e4ger</th>"
      "<th>Anzahl</th></tr></thead>\n<tbody>\n";
  for (int row = 1; row <= 8; ++row)
    out += "<tr><td>" + std::to_string(row) + "</td><td></td><td></td><td></td></tr>\n";
  out += "</tbody>\n</table>\n";
  if (!order.media.empty()) {
    out += "<p>Datentr\u00e4ger: ";
    for (const Medium& medium : order.media)
      out += "<span class=\"wahl\">\u2610 " + Html(medium.name) + "</span> ";
    out += "</p>\n";
  }
  if (!order.payments.empty()) {
    out += "<p>Zahlungsweise: ";
    for (const PaymentType& payment : order.payments)
      out += "<span class=\"wahl\">\u2610 " + Html(payment.name) + "</span> ";
    out += "</p>\n";
  }
  out +=
      "<p><span class=\"wahl\">\u2610 Inlandsbestellung</span> "
      "<span class=\"wahl\">\u2610 Auslandsbestellung</span></p>\n";
  for (const std::string& line : order.orderFootLines)
    if (!line.empty()) out += "<pre>" + AddressLineHtml(line) + "</pre>\n";
  // The line for date and signature stands in when the catalogue has no foot lines of its own.
  if (order.orderFootLines.empty())
    out += "<p>Datum und Unterschrift: _______________________________</p>\n";
  out += "</section>\n";
  out += PageEnd();
  return out;
}


// The script fills the fields from the page's query, then update() turns them into the body of the
// mailto: link, once at the start and again on input, change and submit. Opened with ?anzahl=3,
// the field gets 3 and the body holds "Anzahl: 3". Empty fields are skipped, and each filled line
// of the text area becomes a line of its own, indented by two blanks. Submitting sends no form; it
// opens the link.
std::string OrderScript() {
  return R"JS("use strict";
// The order by e-mail: shows the form (hidden for a browser without script), takes what the
// address line names (?medium=...&anzahl=...), and keeps the mailto: link to the order as chosen.
(function () {
  var form = document.getElementById("mailform");
  if (!form) return;
  var link = document.getElementById("mailto");
  document.querySelectorAll(".mailform").forEach(function (part) { part.hidden = false; });
  var given = new URLSearchParams(window.location.search);
  var fields = Array.prototype.filter.call(form.elements, function (field) { return field.name; });
  fields.forEach(function (field) {
    if (given.has(field.name)) field.value = given.get(field.name);
  });
  function labelOf(field) {
    var label = form.querySelector("label[for='" + field.id + "']");
    return label ? label.textContent : field.name;
  }
  function order() {
    var lines = ["Bestellung aus dem Katalog " + document.title.replace(/^Bestellen \u2013 /, ""), ""];
    fields.forEach(function (field) {
      var value = field.value.trim();
      if (!value) return;
      if (field.tagName === "TEXTAREA") {
        lines.push(labelOf(field) + ":");
        value.split(/\r?\n/).forEach(function (line) { if (line.trim()) lines.push("  " + line.trim()); });
      } else {
        lines.push(labelOf(field) + ": " + value);
      }
    });
    return lines.join("\r\n");
  }
  function update() {
    link.href = "mailto:" + form.getAttribute("data-an") + "?subject=" +
        encodeURIComponent("Bestellung") + "&body=" + encodeURIComponent(order());
  }
  form.addEventListener("input", update);
  form.addEventListener("change", update);
  form.addEventListener("submit", function (event) {
    event.preventDefault();
    update();
    window.location.href = link.href;
  });
  update();
})();
)JS";
}
