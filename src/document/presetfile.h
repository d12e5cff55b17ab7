#pragma once

#include <QByteArray>
#include <QList>

#include <string>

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

// Twice the presets of a large library. New and Duplicate add none beyond it, so that every
// library the editor saves reads back whole.
constexpr int MaxPresets = 2000;

// The longest name of a preset, a curve or a filter section, in UTF-16 code units: the reader
// cuts longer names and the rename editor takes no more. Far more than a row of the preset
// tree shows, and short enough that the largest library the editor can save stays small.
constexpr int MaxNameLength = 64;

// The longest text Write gives, element by element: every name MaxNameLength '"' characters
// (each written as "&quot;", the longest any code unit becomes), every number as long as the
// writer prints a float (six digits, a sign and an exponent: "-1.17549e-38") and every filter
// type the largest 32-bit number.
namespace LongestText {

constexpr qsizetype Length(const char* text)
{
    return qsizetype(std::char_traits<char>::length(text));
}

constexpr qsizetype Name = 6 * MaxNameLength;
constexpr qsizetype Number = Length("-1.17549e-38");
constexpr qsizetype Type = Length("4294967295");
constexpr qsizetype Filter =
    Length("   <filter name=\"\" fs=\"\" type=\"\" fc=\"\" q=\"\" gain=\"\"/>\n") + Name + Type + 4 * Number;
constexpr qsizetype Gains =
    Length("   <input gain=\"\" port=\"analog\"/>\n   <output gain=\"\" port=\"analog\"/>\n") + 2 * Number;
constexpr qsizetype Curve = Length("  <curve name=\"\">\n  </curve>\n") + Name + 7 * Filter + Gains;
constexpr qsizetype Preset = Length(" <preset name=\"\">\n </preset>\n") + Name + 4 * Curve;
constexpr qsizetype Library =
    Length("<!DOCTYPE YBEL-Settings>\n<YBEL-Settings version=\"1.0\">\n</YBEL-Settings>\n") + MaxPresets * Preset;

} // namespace LongestText

// The largest library the editor can save: MaxPresets presets of the longest text (some 16 KB
// each, against some 2.3 KB for a real preset). Together with the limits of the reader's own
// it bounds what a damaged or hostile file can cost. As bench_hostilelibraries measures it
// through KXWBELDocument::Open (release build with debug information, medians of five runs,
// each in a process of its own), this library opens in 2.1 to 2.2 s at a peak of 152 MB, and
// no other file of at most this size, read or refused, takes more than 0.9 times that time or
// 1.7 times that memory. The costliest in memory is one attribute of 31 MB of euro signs in
// windows-1252, one byte each there and three in UTF-8: 1.8 to 1.9 s and 257 MB; in time, a
// curve of processing instructions: 1.5 to 1.9 s and 38 MB.
constexpr qsizetype MaxFileSize = LongestText::Library;

// Why Read refused a text.
struct Refusal {
    enum class Kind {
        // Text that is not XML, XML that is not a library or that no library comes near, or
        // XML gone wrong before anything named it a library.
        NotALibrary,
        // Begun as a library, its document type or root named "YBEL-Settings", the text is not
        // well-formed further on, as after a hand edit that lost a tag.
        Damaged,
        // Well-formed as far as it goes, a text begun as a library ends before its root has
        // ended, as a library does that a failed save or copy cut short.
        CutShort
    };
    Kind kind = Kind::NotALibrary;
    // Where a damaged text goes wrong, or one cut short breaks off (just past its last
    // character): the line and the column, both counted from 1. Both 0 for NotALibrary.
    qint64 line = 0;
    qint64 column = 0;
};

// When text is a well-formed library, appends to presets one new preset for each element child
// of the root, in document order, read from that element (KXObject::FromXML), and returns
// true; a name longer than MaxNameLength is read cut to that length. Root tag, document type
// and version are not checked. Otherwise returns false, leaves presets alone and, if refusal
// is given, says why in it; so it does for text that no library comes near: longer than
// MaxFileSize, a root with more than MaxPresets element children, more elements in all than
// so many presets hold, a preset with several times the elements that one holds (at any depth),
// a tag with dozens of attributes, or a document type with an internal subset of declarations.
// The caller owns the presets appended.
bool Read(const QByteArray& text, QList<KXObject*>& presets, Refusal* refusal = nullptr);

} // namespace PresetFile
