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

// text in EBCDIC (IBM037) after an XML declaration that names it: no '<' of the library's
// markup is left among the bytes.
QByteArray InEbcdic(const QByteArray& text);

// One preset with one curve holding as many complete "filter" elements as fit into size.
QByteArray ElementsInOneCurve(qsizetype size);

// As many presets without curves as fit into size.
QByteArray TinyPresets(qsizetype size);

// count presets whose every section, gain included, carries a number of digits digits.
QByteArray LongNumbers(int digits, int count);

// Elements nested inside a curve as deep as size allows.
QByteArray DeepNesting(qsizetype size);

// A preset whose name takes up about size bytes.
QByteArray LongName(qsizetype size);

// A library of count presets whose EQ sections boost and cut by different amounts, as a user's
// real library does, in the text Save writes.
QByteArray RealLibrary(int count);

} // namespace HostileLibraries
