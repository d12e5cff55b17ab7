#pragma once

#include <QByteArray>
#include <QList>

class KXObject;

// The text of the preset file "./MyPresets.xml": UTF-8 without signature and without XML
// declaration, a document type line naming "YBEL-Settings", the root "YBEL-Settings" with
// version "1.0" and one element per preset, one space of indentation per level, empty-element
// tags for elements without children and LF line ends.
//
// Attributes come out in a fixed order (that of the element tables: "name", "fs", "type",
// "fc", "q", "gain" for a "filter", "gain" then "port" for "input" and "output"), so saving
// an unchanged library gives the same bytes every time. Qt's own DOM writer prints them in
// hash order, which changes from run to run.
namespace PresetFile {

// The text of the presets' elements (KXObject::ToXML), in list order.
QByteArray Write(const QList<KXObject*>& presets);

// Twice the presets of a large library, and far more bytes than their text takes (some 2.3 KB
// a preset). Together with the limits of the reader's own they bound what a damaged or hostile
// file can cost: any file refused is refused within a fraction of a second and some 100 MB.
constexpr int MaxPresets = 2000;
constexpr qsizetype MaxFileSize = 8 * 1024 * 1024;

// When text is a well-formed library, appends to presets one new preset for each element child
// of the root, in document order, read from that element (KXObject::FromXML), and returns
// true. Root tag, document type and version are not checked. Otherwise returns false and
// leaves presets alone; so it does for text that no library comes near: longer than
// MaxFileSize, a root with more than MaxPresets element children, more elements in all than
// so many presets hold, nesting far deeper than a library's, a tag with dozens of attributes,
// or a document type with an internal subset of declarations.
// The caller owns the presets appended.
bool Read(const QByteArray& text, QList<KXObject*>& presets);

} // namespace PresetFile
