#pragma once

#include <QByteArray>

// Preset files built to cost the reader as much as their kind allows: each is well-formed or
// nearly so, and each would take seconds or gigabytes if the reader did not bound its work.
// They are made on demand at the size a test or a measurement needs, never stored.
namespace HostileLibraries {

// A document type that declares one entity of 4000 characters and a root whose preset names
// reference it again and again: a small file that expands to size times 4000 characters.
QByteArray EntityExpansion(qsizetype size);

// A document type whose internal subset declares an attribute list for one element after
// another, as many as fit into size, and a library of one preset.
QByteArray AttributeListsPerElement(qsizetype size);

// A document type whose internal subset declares one attribute list for "preset", with as many
// attributes as fit into size, and a library of one preset.
QByteArray AttributesInOneList(qsizetype size);

// text in UTF-16 with its byte-order signature.
QByteArray InUtf16(const QByteArray& text);

// text in the encoding named, after an XML declaration that names it.
QByteArray InDeclaredEncoding(const QByteArray& text, const char* encoding);

// One preset with one curve holding as many complete "filter" elements as fit into size.
QByteArray ElementsInOneCurve(qsizetype size);

// One preset with one curve and one filter holding as many empty elements as fit into size:
// elements below the depth the readers look at.
QByteArray ElementsInOneFilter(qsizetype size);

// One preset holding count elements, each with the six attributes of a "filter" as long as
// fit into size.
QByteArray ElementsInOnePreset(int count, qsizetype size);

// One preset with one curve holding as many processing instructions as fit into size: not an
// element among them, yet a token each for the parser.
QByteArray InstructionsInOneCurve(qsizetype size);

// As many presets without curves as fit into size.
QByteArray TinyPresets(qsizetype size);

// count presets whose every section, gain included, carries a number of digits digits.
QByteArray LongNumbers(int digits, int count);

// Elements nested inside a curve as deep as size allows.
QByteArray DeepNesting(qsizetype size);

// A preset whose attribute holds count times character (in UTF-8).
QByteArray LongAttribute(const QByteArray& attribute, qsizetype count, const QByteArray& character);

// text without the end tag of its root and what follows, as a save cut short leaves it.
QByteArray CutShort(const QByteArray& text);

// The largest library the editor can save: MaxPresets presets whose every name and number is
// as long as the writer makes one.
QByteArray LongestLibrary();

// A library of count presets whose EQ sections boost and cut by different amounts, as a user's
// real library does, in the text Save writes.
QByteArray RealLibrary(int count);

} // namespace HostileLibraries
