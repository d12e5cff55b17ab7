/*
 * Builds documents in the YBEL-Settings XML format that strain a preset-library reader: entity
 * expansion, DTD attribute lists, huge counts of elements or instructions, deep nesting, long
 * numbers and attributes, other encodings and truncation. It also builds the largest library the
 * limits allow and ordinary ones written through PresetFile::Write. Most builders take a target
 * byte size and let Filled repeat a unit between a head and a tail until it is nearly reached.
 */
#include "hostilelibraries.h"

#include "eqband.h"
#include "presetfile.h"
#include "wbelgroupsetting.h"
#include "wbelsetting.h"

#include <QList>
#include <QStringEncoder>

#include <limits>

namespace HostileLibraries {
namespace {

const QByteArray Head("<!DOCTYPE YBEL-Settings>\n<YBEL-Settings version=\"1.0\">\n");
const QByteArray Tail("</YBEL-Settings>\n");
// One complete filter element, repeated by the builders that fill a curve.
const QByteArray Filter("<filter name=\"0\" fs=\"32000\" type=\"5\" fc=\"20\" q=\"9\" gain=\"1.5\"/>");

// Repeats unit between head and tail as often as fits into size.
QByteArray Filled(const QByteArray& head, const QByteArray& unit, const QByteArray& tail, qsizetype size)
{
    // For example, size 1000 with a 100-byte head, 20-byte tail and 88-byte unit gives 880 / 88 =
    // 10 units. If even one unit does not fit, one is used anyway and the result exceeds size.
    const qsizetype count = qMax<qsizetype>(1, (size - head.size() - tail.size()) / unit.size());
    return head + unit.repeated(count) + tail;
}

} // namespace

QByteArray EntityExpansion(qsizetype size)
{
    // Each 42-byte preset line refers to the 4000-character entity 8 times, so its name expands to
    // 32000 characters.
    const QByteArray head = "<!DOCTYPE YBEL-Settings [<!ENTITY e \"" + QByteArray(4000, 'x')
                            + "\">]>\n<YBEL-Settings version=\"1.0\">\n";
    return Filled(head, "<preset name=\"&e;&e;&e;&e;&e;&e;&e;&e;\"/>\n", Tail, size);
}

QByteArray AttributeListsPerElement(qsizetype size)
{
    const QByteArray tail = "]>\n<YBEL-Settings version=\"1.0\"><preset name=\"P\"/></YBEL-Settings>\n";
    // Measured with a 7-digit number, matching the zero-padded numbers in the loop, so every line
    // has this length.
    const qsizetype line = QByteArray("<!ATTLIST e0000000 a CDATA \"v\">\n").size();
    QByteArray text = "<!DOCTYPE YBEL-Settings [\n";
    for (qsizetype i = 0, count = qMax<qsizetype>(1, (size - text.size() - tail.size()) / line); i < count; ++i)
        text += "<!ATTLIST e" + QByteArray::number(i).rightJustified(7, '0') + " a CDATA \"v\">\n";
    return text + tail;
}

QByteArray AttributesInOneList(qsizetype size)
{
    const QByteArray head = "<!DOCTYPE YBEL-Settings [\n<!ATTLIST preset";
    const QByteArray tail = ">\n]>\n<YBEL-Settings version=\"1.0\"><preset name=\"P\"/></YBEL-Settings>\n";
    // All attributes go into one list for preset, so that single list grows with size.
    const qsizetype attribute = QByteArray(" a0000000 CDATA \"v\"").size();
    QByteArray text = head;
    for (qsizetype i = 0, count = qMax<qsizetype>(1, (size - head.size() - tail.size()) / attribute); i < count; ++i)
        text += " a" + QByteArray::number(i).rightJustified(7, '0') + " CDATA \"v\"";
    return text + tail;
}

QByteArray InUtf16(const QByteArray& text)
{
    // Little-endian UTF-16 with a byte-order mark, so a reader must detect the encoding from the
    // first bytes.
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    return utf16.encode(QString::fromUtf8(text));
}

QByteArray InDeclaredEncoding(const QByteArray& text, const char* encoding)
{
    QStringEncoder encoder(encoding);
    // The declaration stays in plain bytes, while the body is in the declared encoding.
    return "<?xml version=\"1.0\" encoding=\"" + QByteArray(encoding) + "\"?>"
           + QByteArray(encoder.encode(QString::fromUtf8(text)));
}

QByteArray ElementsInOneCurve(qsizetype size)
{
    return Filled(Head + "<preset name=\"P\"><curve name=\"C\">", Filter, "</curve></preset>" + Tail, size);
}

QByteArray ElementsInOneFilter(qsizetype size)
{
    // Empty elements nested inside one filter, where a reader expects none.
    return Filled(Head + "<preset><curve><filter>", "<x/>", "</filter></curve></preset>" + Tail, size);
}

QByteArray ElementsInOnePreset(int count, qsizetype size)
{
    const QByteArray head = Head + "<preset>";
    const QByteArray tail = "</preset>" + Tail;
    const QByteArray bare("<filter name=\"\" fs=\"\" type=\"\" fc=\"\" q=\"\" gain=\"\"/>");
    // Shares the free bytes among count elements, then removes the 50 bytes of a bare filter and
    // splits the rest over the six attributes. A 200-byte share gives (200 − 50) / 6 = 25 digits
    // per value.
    const QByteArray value(qMax<qsizetype>(0, (size - head.size() - tail.size()) / count - bare.size()) / 6, '1');
    const QByteArray element = "<filter name=\"" + value + "\" fs=\"" + value + "\" type=\"" + value + "\" fc=\"" + value
                               + "\" q=\"" + value + "\" gain=\"" + value + "\"/>";
    return head + element.repeated(count) + tail;
}

QByteArray InstructionsInOneCurve(qsizetype size)
{
    return Filled(Head + "<preset><curve>", "<?a?>", "</curve></preset>" + Tail, size);
}

QByteArray TinyPresets(qsizetype size)
{
    return Filled(Head, "<preset/>", Tail, size);
}

QByteArray LongNumbers(int digits, int count)
{
    // A 1 followed by digits − 1 zeros, so "1" when digits is 1.
    const QByteArray number = "1" + QByteArray(digits - 1, '0');
    const QByteArray filter = "<filter fs=\"" + number + "\" type=\"5\" fc=\"" + number + "\" q=\"" + number
                              + "\" gain=\"" + number + "\"/>";
    const QByteArray gains = "<input gain=\"" + number + "\"/><output gain=\"" + number + "\"/>";
    const QByteArray curve = "<curve>" + filter.repeated(KXWBELSetting::SectionCount) + gains + "</curve>";
    // SectionCount filters and both gains in each curve, four curves to each preset, repeated
    // count times.
    return Head + ("<preset>" + curve.repeated(4) + "</preset>").repeated(count) + Tail;
}

QByteArray DeepNesting(qsizetype size)
{
    const QByteArray head = Head + "<preset><curve>";
    const QByteArray tail = "</curve></preset>" + Tail;
    // Each level costs 7 bytes: 3 for the opening tag and 4 for the closing one.
    const qsizetype depth = qMax<qsizetype>(1, (size - head.size() - tail.size()) / 7);
    return head + QByteArray("<x>").repeated(depth) + QByteArray("</x>").repeated(depth) + tail;
}

QByteArray LongAttribute(const QByteArray& attribute, qsizetype count, const QByteArray& character)
{
    // One attribute holding count copies of character, which may be several bytes or an entity.
    return Head + "<preset " + attribute + "=\"" + character.repeated(count) + "\"/>" + Tail;
}

QByteArray CutShort(const QByteArray& text)
{
    // Ends the text just before its last closing tag, leaving it unterminated.
    return text.left(text.lastIndexOf("</"));
}

QByteArray LongestLibrary()
{
    KXWBELGroupSetting preset(nullptr, "", 0);
    // Names of the longest allowed length, made of double quotes, which must be escaped inside
    // attributes.
    const QString name(PresetFile::MaxNameLength, u'"');
    // The negative of the smallest normal float.
    const float number = -std::numeric_limits<float>::min();
    preset.SetName(name);
    for (KXWBELSetting* curve : preset.findChildren<KXWBELSetting*>(QString(), Qt::FindDirectChildrenOnly)) {
        curve->SetName(name);
        curve->SetInputGain(number);
        curve->SetOutputGain(number);
        for (int i = 0; i < KXWBELSetting::SectionCount; ++i) {
            KXEQBand* band = curve->GetBand(i);
            band->SetName(name);
            band->SetSamplingRate(number);
            band->SetAll(std::numeric_limits<uint32>::max(), number, number, number);
        }
    }
    const QByteArray one = PresetFile::Write({&preset});
    // Keeps the writer's head and end, and repeats the one preset block MaxPresets times between
    // them.
    const qsizetype start = one.indexOf(" <preset");
    const qsizetype end = one.lastIndexOf("</YBEL-Settings>");
    return one.left(start) + one.mid(start, end - start).repeated(PresetFile::MaxPresets) + one.mid(end);
}

QByteArray RealLibrary(int count)
{
    QList<KXObject*> presets;
    for (int p = 0; p < count; ++p) {
        auto* preset = new KXWBELGroupSetting(nullptr, "New Preset", 0);
        int k = p;
        for (KXWBELSetting* curve : preset->findChildren<KXWBELSetting*>(QString(), Qt::FindDirectChildrenOnly))
            for (int band = 0; band < 5; ++band, ++k)
                curve->GetBand(band)->SetGain(float(k % 23 - 11) * 0.5f + 0.25f);
        presets.append(preset);
    }
    const QByteArray text = PresetFile::Write(presets);
    // The presets are created here without parents, so they are deleted once the text is written.
    qDeleteAll(presets);
    return text;
}

} // namespace HostileLibraries
