/*
 * Checks that PresetFile::Write produces the expected library text and that PresetFile::Read turns
 * text back into presets or refuses it with a kind, line and column. Test bodies are built from
 * small helpers: Curve, Filter and Gain make element text, and ReadPresets wraps a body in the
 * document type and root that Write emits. PresetList owns every preset a test makes or reads, and
 * CurveOf finds a preset's curves by 1-based number. HostileLibraries supplies inputs sized to
 * strain the parser. GuardedBytes puts text right before an unreadable page, so any read past the
 * bytes needed crashes the test. Each "_data" function feeds its rows, through QFETCH, to the test
 * slot of the same name.
 */
#include "presetfile.h"

#include "eqband.h"
#include "hostilelibraries.h"
#include "numbertext.h"
#include "tbuffer.h"
#include "wbelgroupsetting.h"
#include "wbelsetting.h"

#include <QSignalSpy>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>
#include <QTextStream>

#include <cstring>
#include <limits>
#include <memory>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// Owns the presets of a list for the length of a test.
struct PresetList {
    PresetList() = default;
    PresetList(const PresetList&) = delete;
    PresetList& operator=(const PresetList&) = delete;
    // Deletes every item, including those Read appended. Copying is deleted so that two lists
    // never delete the same presets.
    ~PresetList() { qDeleteAll(items); }

    // qobject_cast gives nullptr for an item that is not a KXWBELGroupSetting, such as the plain
    // KXObject one test writes.
    KXWBELGroupSetting* At(int i) const { return qobject_cast<KXWBELGroupSetting*>(items.at(i)); }
    KXWBELGroupSetting* Add(const char* name)
    {
        // Made without a parent, so only the list's destructor frees it.
        auto* preset = new KXWBELGroupSetting(nullptr, name, 0);
        items.append(preset);
        return preset;
    }

    // Passed as-is to Write and Read. Read appends to it, so items already held keep their
    // indexes; missingFiltersKeepTheirSections relies on this.
    QList<KXObject*> items;
};

// Numbers start at 1. value() returns nullptr for a number past the last curve. Only direct
// children count, in child order, so no deeper KXWBELSetting can shift the numbering.
KXWBELSetting* CurveOf(const KXWBELGroupSetting* preset, int number)
{
    return preset->findChildren<KXWBELSetting*>(QString(), Qt::FindDirectChildrenOnly).value(number - 1);
}

// Returns the output gain as the curve writes it, so tests compare written text rather than a
// float. It is empty if the curve writes no "output" child. The document only serves as the
// factory for the element.
QString OutputGainText(KXWBELSetting* curve)
{
    QDomDocument doc;
    return curve->ToXML(doc).firstChildElement("output").attribute("gain");
}

// Serialises the object with an indent of one, so two curves can be compared by their complete
// written form.
QString ElementText(KXObject* object)
{
    QDomDocument doc;
    QString text;
    QTextStream stream(&text);
    object->ToXML(doc).save(stream, 1);
    return text;
}

// Reads one "preset" element (the body of the root) into a fresh list.
bool ReadPresets(const QString& body, PresetList& list)
{
    // Uses the same document type and versioned root that Write emits, so each body is read the
    // way a saved library is.
    const QString text = QStringLiteral("<!DOCTYPE YBEL-Settings>\n<YBEL-Settings version=\"1.0\">") + body
                         + QStringLiteral("</YBEL-Settings>\n");
    return PresetFile::Read(text.toUtf8(), list.items);
}

QString Curve(const QString& name, const QString& children = QString())
{
    // The two-string arg() fills %1 and %2 in one pass, so a "%2" inside a name is not replaced by
    // the children.
    return QStringLiteral("<curve name=\"%1\">%2</curve>").arg(name, children);
}

QString Filter(int type, const char* fc, const char* q, const char* gain)
{
    // The first arg() fills %1 with the type. The three-string arg() then fills the lowest
    // placeholders left, %2 to %4. The name "f" and fs 48000 are the same for every filter built
    // here.
    return QStringLiteral("<filter name=\"f\" fs=\"48000\" type=\"%1\" fc=\"%2\" q=\"%3\" gain=\"%4\"/>")
        .arg(type)
        .arg(QLatin1String(fc), QLatin1String(q), QLatin1String(gain));
}

QString Gain(const char* tag, const char* gain)
{
    // tag becomes the element name, so the same helper builds both "input" and "output".
    return QStringLiteral("<%1 gain=\"%2\" port=\"analog\"/>").arg(QLatin1String(tag), QLatin1String(gain));
}

// Text of bytes, padded with blanks to size, followed by a page of memory that cannot be read:
// a reader that looks beyond the bytes it needs crashes.
class GuardedBytes {
public:
    GuardedBytes(const QByteArray& bytes, qsizetype size)
    {
        // The mapping and the guard are both whole pages, because mprotect works only on page
        // boundaries.
        const qsizetype page = sysconf(_SC_PAGESIZE);
        // Rounds the larger of size and the text length up to whole pages. For example, with
        // 4096-byte pages and a size of 256 * 1024, readable is 262144 and mapped is 266240.
        readable = (qMax(size, bytes.size()) + page - 1) / page * page;
        mapped = readable + page;
        void* map = mmap(nullptr, size_t(mapped), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED)
            qFatal("no memory for the guarded bytes");
        memory = static_cast<char*>(map);
        // Fills the readable pages with blanks before copying the bytes over their start. Whatever
        // follows the bytes is then white space up to the guard.
        std::memset(memory, ' ', size_t(readable));
        std::memcpy(memory, bytes.constData(), size_t(bytes.size()));
        // Makes the last page unreadable. A parser that reads past the blanks then faults instead
        // of reading stray memory.
        if (mprotect(memory + readable, size_t(page), PROT_NONE) != 0)
            qFatal("the guard page stays readable");
    }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;
    // Unmaps the whole mapping, guard page included. Any QByteArray from Text() must not outlive
    // this object, because fromRawData does not copy.
    ~GuardedBytes() { munmap(memory, size_t(mapped)); }

    // The bytes, the blanks and the page beyond.
    QByteArray Text() const { return QByteArray::fromRawData(memory, mapped); }

private:
    // Start of the anonymous mapping. The text's bytes begin here.
    char* memory = nullptr;
    // Length of the bytes plus blanks, always a whole number of pages.
    qsizetype readable = 0;
    // readable plus one guard page. This is the length handed to munmap and also the size of
    // Text(), so the array deliberately covers memory that cannot be read.
    qsizetype mapped = 0;
};

} // namespace

// QTest runs each private slot as a test; a slot named with a "_data" suffix supplies the rows for
// the slot of the same name.
class TestPresetFile : public QObject {
    Q_OBJECT

private slots:
    void defaultListText_data();
    void defaultListText();
    void emptyListText();
    void attributesNoTableNamesFollowInNameOrder();
    void defaultListRoundTrip();
    void editedListRoundTrip();
    void namesRoundTrip_data();
    void namesRoundTrip();
    void namesXmlCannotCarryAreReplaced();
    void longNamesAreReadCut_data();
    void longNamesAreReadCut();
    void readPreset_data();
    void readPreset();
    void readGainText_data();
    void readGainText();
    void numbersReadAlikeUnderEveryLocale_data();
    void numbersReadAlikeUnderEveryLocale();
    void readingGainsEmitsNothing();
    void curveReadsInputBeforeFiltersAlike();
    void surplusFiltersAreIgnored();
    void missingFiltersKeepTheirSections();
    void rootChildrenThatAreNoPresets();
    void readsDeclaredEncodings_data();
    void readsDeclaredEncodings();
    void documentTypeWithAnIdentifierReads();
    void unreadableTextIsNotRead_data();
    void unreadableTextIsNotRead();
    void damagedTextSaysWhere_data();
    void damagedTextSaysWhere();
    void declarationIsReadFromItsOwnBytes_data();
    void declarationIsReadFromItsOwnBytes();
    void fullLibraryAtTheLimitReads();
    void numberText_data();
    void numberText();
};

void TestPresetFile::defaultListText_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("text");

    QTest::newRow("document type") << 1 << "<!DOCTYPE YBEL-Settings>";
    QTest::newRow("root") << 2 << "<YBEL-Settings version=\"1.0\">";
    QTest::newRow("preset") << 3 << " <preset name=\"New Preset\">";
    QTest::newRow("curve 1") << 4 << "  <curve name=\"Default\">";
    QTest::newRow("section 0") << 5 << "   <filter name=\"0\" fs=\"32000\" type=\"5\" fc=\"20\" q=\"9\" gain=\"0\"/>";
    QTest::newRow("section 4") << 9 << "   <filter name=\"4\" fs=\"32000\" type=\"5\" fc=\"90\" q=\"9\" gain=\"0\"/>";
    QTest::newRow("section 6")
        << 11 << "   <filter name=\"6\" fs=\"32000\" type=\"1\" fc=\"120\" q=\"0.707\" gain=\"0\"/>";
    QTest::newRow("input") << 12 << "   <input gain=\"0\" port=\"analog\"/>";
    QTest::newRow("output") << 13 << "   <output gain=\"0\" port=\"analog\"/>";
    QTest::newRow("curve 1 end") << 14 << "  </curve>";
    QTest::newRow("curve 2") << 15 << "  <curve name=\"Default\">";
    QTest::newRow("curve 4 end") << 47 << "  </curve>";
    QTest::newRow("preset end") << 48 << " </preset>";
    QTest::newRow("root end") << 49 << "</YBEL-Settings>";
}

void TestPresetFile::defaultListText()
{
    QFETCH(int, line);
    QFETCH(QString, text);

    PresetList list;
    list.Add("New Preset");
    const QByteArray file = PresetFile::Write(list.items);

    QVERIFY(file.endsWith('\n'));
    QVERIFY(!file.contains('\r'));
    // Chopping the final newline before splitting keeps an empty last element out of the count.
    const QList<QByteArray> lines = file.chopped(1).split('\n');
    QCOMPARE(lines.size(), 49);
    QCOMPARE(QString::fromUtf8(lines.at(line - 1)), text);
}

void TestPresetFile::emptyListText()
{
    // An empty list is written as an empty root element, still preceded by the document type.
    QCOMPARE(PresetFile::Write({}), QByteArray("<!DOCTYPE YBEL-Settings>\n<YBEL-Settings version=\"1.0\"/>\n"));
}

void TestPresetFile::attributesNoTableNamesFollowInNameOrder()
{
    KXObject other(nullptr, "Other", 3);
    // An object that is not a preset is still written, as an element named "KXObject" whose name
    // attribute comes before version.
    QCOMPARE(PresetFile::Write({&other}), QByteArray("<!DOCTYPE YBEL-Settings>\n"
                                                      "<YBEL-Settings version=\"1.0\">\n"
                                                      " <KXObject name=\"Other\" version=\"3\"/>\n"
                                                      "</YBEL-Settings>\n"));
}

void TestPresetFile::defaultListRoundTrip()
{
    PresetList saved;
    saved.Add("New Preset");
    const QByteArray text = PresetFile::Write(saved.items);

    PresetList opened;
    QVERIFY(PresetFile::Read(text, opened.items));
    QCOMPARE(opened.items.size(), 1);
    KXWBELGroupSetting* preset = opened.At(0);
    QCOMPARE(preset->GetName(), QStringLiteral("New Preset"));
    for (int number = 1; number <= 4; ++number) {
        QCOMPARE(CurveOf(preset, number)->GetName(), QStringLiteral("Default"));
        QCOMPARE(CurveOf(preset, number)->GetLowpassSlope(), 1);
    }
    // Writing what was read gives back the same bytes.
    QCOMPARE(PresetFile::Write(opened.items), text);
    // The first 900 bytes packed from the read preset match those from the preset first saved.
    QCOMPARE(QByteArray(preset->PackPresetForYBEL(), 900), QByteArray(saved.At(0)->PackPresetForYBEL(), 900));
}

void TestPresetFile::editedListRoundTrip()
{
    PresetList saved;
    saved.Add("Flat");
    KXWBELGroupSetting* club = saved.Add("Club");
    KXWBELSetting* curve = CurveOf(club, 2);
    curve->SetName("Night");
    // Each setter changes one value that would be lost if the writer or the reader skipped it.
    curve->SetInputGain(-3.5f);
    curve->SetOutputGain(0.25f);
    curve->SetLowpassSlope(0);
    curve->GetBand(0)->SetAll(EQType::Peak, 25, 4.5f, 1.0f);
    curve->GetBand(6)->SetAll(EQType::LowPass, 95, 0.7071068f, 0);
    const QByteArray text = PresetFile::Write(saved.items);
    QVERIFY(text.contains("<input gain=\"-3.5\" port=\"analog\"/>"));
    // The Q of 0.7071068 is written with six significant digits, as 0.707107.
    QVERIFY(text.contains("<filter name=\"6\" fs=\"32000\" type=\"1\" fc=\"95\" q=\"0.707107\" gain=\"0\"/>"));

    PresetList opened;
    QVERIFY(PresetFile::Read(text, opened.items));
    QCOMPARE(opened.items.size(), 2);
    QCOMPARE(opened.At(0)->GetName(), QStringLiteral("Flat"));
    KXWBELSetting* read = CurveOf(opened.At(1), 2);
    QCOMPARE(read->GetName(), QStringLiteral("Night"));
    QCOMPARE(read->GetInputGain(), -3.5f);
    // Output gain is checked through its written text, as OutputGainText gives it.
    QCOMPARE(OutputGainText(read), QStringLiteral("0.25"));
    QCOMPARE(read->GetLowpassSlope(), 0);
    QCOMPARE(read->GetBand(0)->GetFrequency(), 25.0f);
    // The gain of 1.0 set on band 0 is read back unchanged.
    QCOMPARE(read->GetBand(0)->GetGain(), 1.0f);
    QCOMPARE(PresetFile::Write(opened.items), text);
}

void TestPresetFile::namesRoundTrip_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("written");

    // Each row gives the expected attribute text. In the markup row, '&', '<' and '"' are escaped,
    // while '>' and the single quote are kept as they are inside double quotes.
    QTest::newRow("ampersand") << "Rock & Roll" << QByteArray("name=\"Rock &amp; Roll\"");
    // The literal is split before "e" because a \x escape would otherwise take the hex digit 'e'
    // as part of its value.
    QTest::newRow("umlaut") << QStringLiteral("Müller Größe") << QByteArray("name=\"M\xc3\xbcller Gr\xc3\xb6\xc3\x9f" "e\"");
    QTest::newRow("markup") << "<\"a\"> 'b'" << QByteArray("name=\"&lt;&quot;a&quot;> 'b'\"");
    // Tab, newline and carriage return are written as character references; XML attribute
    // normalisation would turn literal ones into spaces.
    QTest::newRow("tab and line breaks") << "a\tb\nc\rd" << QByteArray("name=\"a&#x9;b&#xa;c&#xd;d\"");
    // A character outside the basic plane is written as its four UTF-8 bytes, not as a reference.
    QTest::newRow("outside the basic plane") << QStringLiteral("Bass \U0001F50A") << QByteArray("name=\"Bass \xf0\x9f\x94\x8a\"");
    QTest::newRow("empty") << "" << QByteArray("name=\"\"");
}

void TestPresetFile::namesRoundTrip()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, written);

    PresetList saved;
    saved.Add("x")->SetName(name);
    CurveOf(saved.At(0), 4)->SetName(name);
    const QByteArray text = PresetFile::Write(saved.items);
    // The expected indentation proves the name sits on the preset's line (one space) and on the
    // curve's line (two spaces).
    QVERIFY2(text.contains(" <preset " + written + ">\n"), text.constData());
    QVERIFY(text.contains("  <curve " + written + ">\n"));

    PresetList opened;
    QVERIFY(PresetFile::Read(text, opened.items));
    QCOMPARE(opened.At(0)->GetName(), name);
    QCOMPARE(CurveOf(opened.At(0), 4)->GetName(), name);
}

void TestPresetFile::namesXmlCannotCarryAreReplaced()
{
    PresetList saved;
    // A control character, a lone surrogate and U+FFFF are all characters XML cannot carry. The
    // test expects each one to read back as one replacement character.
    saved.Add("x")->SetName(QStringLiteral("a") + QChar(0x01) + QChar(0xD800) + QStringLiteral("b") + QChar(0xFFFF));
    const QByteArray text = PresetFile::Write(saved.items);

    PresetList opened;
    QVERIFY(PresetFile::Read(text, opened.items));
    const QChar replacement(QChar::ReplacementCharacter);
    QCOMPARE(opened.At(0)->GetName(), QStringLiteral("a") + replacement + replacement + QStringLiteral("b") + replacement);
}

void TestPresetFile::longNamesAreReadCut_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("read");

    // MaxNameLength counts UTF-16 code units of the name read, not the bytes of the written text.
    const int max = PresetFile::MaxNameLength;
    const QString pair = QStringLiteral("\U0001F50A");
    QTest::newRow("at the limit") << QString(max, u'a') << QString(max, u'a');
    QTest::newRow("one beyond") << QString(max + 1, u'a') << QString(max, u'a');
    // Each '"' is written as "&quot;", so the text is far longer than the name, yet the cut keeps
    // max quote characters.
    QTest::newRow("far beyond, escaped") << QString(10 * max, u'"') << QString(max, u'"');
    // max - 2 plus the two units of the pair is exactly max, so the pair stays and only "b" is
    // cut.
    QTest::newRow("a character ending at the limit") << QString(max - 2, u'a') + pair + "b"
                                                     << QString(max - 2, u'a') + pair;
    // The pair would end one unit beyond the limit, so it is dropped whole rather than split into
    // a lone surrogate.
    QTest::newRow("a character across the limit") << QString(max - 1, u'a') + pair << QString(max - 1, u'a');
}

void TestPresetFile::longNamesAreReadCut()
{
    QFETCH(QString, name);
    QFETCH(QString, read);

    PresetList saved;
    KXWBELGroupSetting* preset = saved.Add("x");
    preset->SetName(name);
    // The same name is also set on a curve and on a band, so all three readers are shown to cut
    // alike.
    CurveOf(preset, 3)->SetName(name);
    CurveOf(preset, 3)->GetBand(6)->SetName(name);

    PresetList opened;
    QVERIFY(PresetFile::Read(PresetFile::Write(saved.items), opened.items));
    QCOMPARE(opened.At(0)->GetName(), read);
    QCOMPARE(CurveOf(opened.At(0), 3)->GetName(), read);
    QCOMPARE(CurveOf(opened.At(0), 3)->GetBand(6)->GetName(), read);
}

void TestPresetFile::readPreset_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("presetName");
    QTest::addColumn<QStringList>("curveNames");

    // The body of every row is the content of the root, as ReadPresets wraps it.
    const QString four = Curve("A") + Curve("B") + Curve("C") + Curve("D");
    QTest::newRow("four curves") << "<preset name=\"P\">" + four + "</preset>" << "P"
                                 << QStringList{"A", "B", "C", "D"};
    // A preset without a name reads as "default".
    QTest::newRow("no preset name") << "<preset>" + four + "</preset>" << "default"
                                    << QStringList{"A", "B", "C", "D"};
    QTest::newRow("comment, text and instruction before the curves")
        << "<preset name=\"P\"><!-- mine -->text<?pi x?>" + four + "</preset>" << "P"
        << QStringList{"A", "B", "C", "D"};
    QTest::newRow("two curves only") << "<preset name=\"P\">" + Curve("A") + Curve("B") + "</preset>" << "P"
                                     << QStringList{"A", "B", "Default", "Default"};
    QTest::newRow("fifth curve ignored") << "<preset name=\"P\">" + four + Curve("E") + "</preset>" << "P"
                                         << QStringList{"A", "B", "C", "D"};
    // Every element child of a preset takes the next curve place. "curv" uses place 1 without
    // being read, so "B" lands in curve 2.
    QTest::newRow("misnamed curve keeps its place")
        << "<preset name=\"P\"><curv name=\"X\"/>" + Curve("B") + "</preset>" << "P"
        << QStringList{"Default", "B", "Default", "Default"};
    // A curve without a name reads as "default" in lower case, while curves not read keep
    // "Default".
    QTest::newRow("curve without name") << "<preset name=\"P\"><curve/></preset>" << "P"
                                        << QStringList{"default", "Default", "Default", "Default"};
    const int depth = 100;
    // A hundred levels of elements inside a curve, and inside an input, are accepted without
    // disturbing the curves around them.
    const QString nested = QStringLiteral("<x>").repeated(depth) + QStringLiteral("</x>").repeated(depth);
    QTest::newRow("deep nesting inside a curve")
        << "<preset name=\"P\">" + Curve("A", nested) + Curve("B", QStringLiteral("<input>") + nested + "</input>")
               + "</preset>"
        << "P" << QStringList{"A", "B", "Default", "Default"};
    // A root child that is not "preset" still yields one preset, with the default name and curves.
    QTest::newRow("not a preset") << "<group name=\"P\">" + four + "</group>" << "New Setting"
                                  << QStringList{"Default", "Default", "Default", "Default"};
}

void TestPresetFile::readPreset()
{
    QFETCH(QString, body);
    QFETCH(QString, presetName);
    QFETCH(QStringList, curveNames);

    PresetList list;
    QVERIFY(ReadPresets(body, list));
    QCOMPARE(list.items.size(), 1);
    QCOMPARE(list.At(0)->GetName(), presetName);
    QStringList names;
    for (int number = 1; number <= 4; ++number)
        names << CurveOf(list.At(0), number)->GetName();
    QCOMPARE(names, curveNames);
}

void TestPresetFile::readGainText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<float>("gain");

    QTest::newRow("-6") << "-6" << -6.0f;
    QTest::newRow("decimal") << "-3.5" << -3.5f;
    QTest::newRow("rounded to float") << "0.1" << 0.1f;
    QTest::newRow("exponent") << "1.5e+01" << 15.0f;
    QTest::newRow("surrounding blanks") << " 2.5 " << 2.5f;
    // Any text that is not a whole finite float, with optional surrounding blanks, leaves the gain
    // at 0 dB.
    QTest::newRow("word keeps 0 dB") << "loud" << 0.0f;
    QTest::newRow("number with a tail keeps 0 dB") << "6dB" << 0.0f;
    QTest::newRow("empty keeps 0 dB") << "" << 0.0f;
    QTest::newRow("nan keeps 0 dB") << "nan" << 0.0f;
    QTest::newRow("inf keeps 0 dB") << "inf" << 0.0f;
    QTest::newRow("beyond float keeps 0 dB") << "1e39" << 0.0f;
}

void TestPresetFile::readGainText()
{
    QFETCH(QString, text);
    QFETCH(float, gain);

    PresetList list;
    // Escaping keeps any '<', '&' or '"' in the row text from changing the markup around it.
    const QString gainText = text.toHtmlEscaped();
    QVERIFY(ReadPresets("<preset name=\"P\">" + Curve("A", QStringLiteral("<input gain=\"%1\"/>").arg(gainText))
                            + Curve("B", QStringLiteral("<output gain=\"%1\"/>").arg(gainText)) + "</preset>",
                        list));
    QCOMPARE(CurveOf(list.At(0), 1)->GetInputGain(), gain);
    // The output gain written back must equal FormatNumber of the expected value, so a rejected
    // text writes "0".
    QCOMPARE(OutputGainText(CurveOf(list.At(0), 2)), FormatNumber(gain));
}

// The "filter" reader and the gain reader take the same texts as numbers, whatever the user's
// locale: the C form, else the locale's own decimal form, never a group separator, and nothing
// that is not finite as a float or far longer than any number written.
void TestPresetFile::numbersReadAlikeUnderEveryLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<float>("value");

    // "1." followed by 99998 zeros is 100000 characters. Its value would be 1, yet the row expects
    // 0 because of its length.
    const QString hundredThousandDigits = QStringLiteral("1.") + QString(99998, u'0');
    for (const char* locale : {"C", "en_US", "de_DE"}) {
        // addRow names each row "locale: case", so rows from the three locales do not collide.
        const auto row = [locale](const char* name) -> QTestData& { return QTest::addRow("%s: %s", locale, name); };
        row("decimal point") << locale << "0.707" << 0.707f;
        row("exponent") << locale << "-1.5e+01" << -15.0f;
        row("surrounding blanks") << locale << " 2.5 " << 2.5f;
        row("nan") << locale << "nan" << 0.0f;
        row("inf") << locale << "inf" << 0.0f;
        row("minus inf") << locale << "-inf" << 0.0f;
        row("beyond float") << locale << "1e39" << 0.0f;
        row("100 000 digits") << locale << hundredThousandDigits << 0.0f;
        // A point used for grouping is refused in every locale, including de_DE, where it is the
        // group separator.
        row("thousands grouped with a point") << locale << "1.500.000" << 0.0f;
        row("point grouping and comma") << locale << "1.500,5" << 0.0f;
    }
    QTest::newRow("C: comma") << "C" << "0,707" << 0.0f;
    QTest::newRow("en_US: comma grouping") << "en_US" << "1,500" << 0.0f;
    QTest::newRow("en_US: comma") << "en_US" << "0,707" << 0.0f;
    // Only a locale whose decimal separator is a comma reads "0,707".
    QTest::newRow("de_DE: decimal comma") << "de_DE" << "0,707" << 0.707f;
    // "1.500" is tried in the C form first, so de_DE reads 1.5, not 1500.
    QTest::newRow("de_DE: C form first") << "de_DE" << "1.500" << 1.5f;
}

void TestPresetFile::numbersReadAlikeUnderEveryLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(float, value);

    // The default is restored before any check: a failing QVERIFY returns at once and would
    // otherwise leave the locale changed for later tests.
    const QLocale previous;
    QLocale::setDefault(QLocale(locale));
    const QString number = text.toHtmlEscaped();
    PresetList list;
    const bool read = ReadPresets(
        "<preset>" + Curve("A", QStringLiteral("<filter type=\"5\" q=\"%1\"/><input gain=\"%1\"/>").arg(number))
            + "</preset>",
        list);
    QLocale::setDefault(previous);

    QVERIFY(read);
    KXWBELSetting* curve = CurveOf(list.At(0), 1);
    QCOMPARE(curve->GetBand(0)->GetQ(), value);
    QCOMPARE(curve->GetInputGain(), value);
}

void TestPresetFile::readingGainsEmitsNothing()
{
    // A preset made on the stack here, outside any PresetList, with its own default curves.
    KXWBELGroupSetting preset(nullptr, "New Setting", 0);
    KXWBELSetting* curve = CurveOf(&preset, 1);
    QSignalSpy inputSet(curve, &KXWBELSetting::InputGainSet);
    QSignalSpy outputSet(curve, &KXWBELSetting::OutputGainSet);
    int updates = 0;
    // Counts FilterMagnitudeResponseUpdated by hand, through a lambda that increments updates.
    connect(curve, &KXWBELSetting::FilterMagnitudeResponseUpdated, this, [&updates] { ++updates; });

    QDomDocument doc;
    QVERIFY(doc.setContent(Curve("A", Gain("input", "-6") + Gain("output", "4"))));
    // Reading gains straight through FromXML must set them without emitting any of the three
    // signals watched.
    curve->FromXML(doc.documentElement());

    QCOMPARE(curve->GetInputGain(), -6.0f);
    QCOMPARE(OutputGainText(curve), QStringLiteral("4"));
    QCOMPARE(inputSet.count(), 0);
    QCOMPARE(outputSet.count(), 0);
    QCOMPARE(updates, 0);
}

void TestPresetFile::curveReadsInputBeforeFiltersAlike()
{
    QString filters;
    for (int i = 0; i < KXWBELSetting::SectionCount; ++i)
        filters += Filter(EQType::Peak, QByteArray::number(20 + 10 * i).constData(), "9", "0");
    const QString gains = Gain("input", "-2") + Gain("output", "1.5");

    PresetList list;
    // Both curves carry the same filters and gains in opposite orders.
    QVERIFY(ReadPresets("<preset name=\"P\">" + Curve("A", filters + gains) + Curve("A", gains + filters) + "</preset>",
                        list));
    QCOMPARE(CurveOf(list.At(0), 2)->GetInputGain(), -2.0f);
    // Both curves are named "A", so equal written text means their order made no difference.
    QCOMPARE(ElementText(CurveOf(list.At(0), 2)), ElementText(CurveOf(list.At(0), 1)));
}

void TestPresetFile::surplusFiltersAreIgnored()
{
    QString filters;
    // Two more filters than sections. Each section takes the filter at its own position, and the
    // two last filters are dropped.
    for (int i = 0; i < 9; ++i)
        filters += Filter(EQType::Peak, QByteArray::number(100 + i).constData(), "2", "0");

    PresetList list;
    QVERIFY(ReadPresets("<preset name=\"P\">" + Curve("A", filters) + "</preset>", list));
    KXWBELSetting* curve = CurveOf(list.At(0), 1);
    for (int i = 0; i < KXWBELSetting::SectionCount; ++i)
        QCOMPARE(curve->GetBand(i)->GetFrequency(), float(100 + i));
}

void TestPresetFile::missingFiltersKeepTheirSections()
{
    QString filters;
    for (int i = 0; i < 3; ++i)
        filters += Filter(EQType::HighPass, QByteArray::number(100 + i).constData(), "2", "0");

    PresetList list;
    // The reference preset is added first. Read appends after it, so the read preset is at index 1
    // and the untouched defaults are at index 0.
    list.Add("Reference");
    QVERIFY(ReadPresets("<preset name=\"P\">" + Curve("A", filters + Gain("input", "-1")) + "</preset>", list));
    KXWBELSetting* curve = CurveOf(list.At(1), 1);
    KXWBELSetting* untouched = CurveOf(list.At(0), 1);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(curve->GetBand(i)->GetFrequency(), float(100 + i));
    for (int i = 3; i < KXWBELSetting::SectionCount; ++i) {
        // Sections without a filter keep every value a new preset has.
        QCOMPARE(curve->GetBand(i)->GetType(), untouched->GetBand(i)->GetType());
        QCOMPARE(curve->GetBand(i)->GetFrequency(), untouched->GetBand(i)->GetFrequency());
        QCOMPARE(curve->GetBand(i)->GetQ(), untouched->GetBand(i)->GetQ());
        QCOMPARE(curve->GetBand(i)->GetName(), untouched->GetBand(i)->GetName());
    }
    // An input written after too few filters is still read.
    QCOMPARE(curve->GetInputGain(), -1.0f);
}

void TestPresetFile::rootChildrenThatAreNoPresets()
{
    PresetList list;
    // The comment and the text between root children are skipped, but the "other" element still
    // counts as a preset.
    QVERIFY(ReadPresets("<!-- two --><preset name=\"A\"/>text<other name=\"B\"/><preset name=\"C\"/>", list));
    QCOMPARE(list.items.size(), 3);
    QCOMPARE(list.At(0)->GetName(), QStringLiteral("A"));
    QCOMPARE(list.At(1)->GetName(), QStringLiteral("New Setting"));
    QCOMPARE(list.At(2)->GetName(), QStringLiteral("C"));
    // The preset read from "other" gets no curve names from it either.
    QCOMPARE(CurveOf(list.At(1), 1)->GetName(), QStringLiteral("Default"));
}

void TestPresetFile::readsDeclaredEncodings_data()
{
    QTest::addColumn<QByteArray>("text");

    const QString body = QStringLiteral("<YBEL-Settings><preset name=\"Größe\"/></YBEL-Settings>");
    QTest::newRow("UTF-8") << body.toUtf8();
    QTest::newRow("UTF-8 with signature") << QByteArray("\xef\xbb\xbf") + body.toUtf8();
    // WriteBom puts the byte-order signature first, so the reader has to detect UTF-16 from the
    // first bytes.
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    QTest::newRow("UTF-16 with signature") << QByteArray(utf16.encode(body));
    QStringEncoder utf16Declared(QStringEncoder::Utf16BE, QStringEncoder::Flag::WriteBom);
    QTest::newRow("UTF-16 with signature and declaration")
        << QByteArray(utf16Declared.encode(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n") + body));
    QStringEncoder latin1(QStringEncoder::Latin1);
    // Latin-1 gives the name's two non-ASCII characters one byte each, so they read right only if
    // the declaration is honoured.
    QTest::newRow("declared ISO-8859-1")
        << QByteArray(latin1.encode(QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>") + body));
}

void TestPresetFile::readsDeclaredEncodings()
{
    QFETCH(QByteArray, text);
    PresetList list;
    QVERIFY(PresetFile::Read(text, list.items));
    QCOMPARE(list.items.size(), 1);
    QCOMPARE(list.At(0)->GetName(), QStringLiteral("Größe"));
}

// A '[' in a quoted identifier opens no internal subset.
void TestPresetFile::documentTypeWithAnIdentifierReads()
{
    PresetList list;
    // The quoted SYSTEM identifier holds both '[' and '>', and neither may end the document type.
    QVERIFY(PresetFile::Read("<!DOCTYPE YBEL-Settings SYSTEM 'a[>b.dtd'><YBEL-Settings><preset/></YBEL-Settings>",
                             list.items));
    QCOMPARE(list.items.size(), 1);
}

void TestPresetFile::unreadableTextIsNotRead_data()
{
    QTest::addColumn<QByteArray>("text");

    // Ended before a document began, or not well-formed with nothing naming it a library.
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("blanks") << QByteArray(" \n\n");
    QTest::newRow("a comment only") << QByteArray("<!-- presets -->\n");
    QTest::newRow("a declaration only") << QByteArray("<?xml version=\"1.0\"?>\n");
    QTest::newRow("tag mismatch in another document") << QByteArray("<a><preset></curve></a>");
    QTest::newRow("two roots") << QByteArray("<a/><b/>");
    QTest::newRow("raw control character") << QByteArray("<a><preset name=\"x\x01\"/></a>");
    QTest::newRow("plain text") << QByteArray("presets\n");
    // The length is given because the literal holds a zero byte, which would end a plain C string.
    // The first literal is split so that "E" and "F" are not taken as hex digits of the escape.
    QTest::newRow("binary") << QByteArray("\x7f" "ELF\x02\x01\x01\x00<a>", 11);

    // Text that no library comes near, each of a kind that costs the parser dearly.
    using namespace HostileLibraries;
    QTest::newRow("entity declared") << EntityExpansion(20000);
    QTest::newRow("entity declared, not referenced")
        << QByteArray("<!DOCTYPE YBEL-Settings [<!ENTITY e \"x\">]><YBEL-Settings><preset/></YBEL-Settings>");
    QTest::newRow("parameter entity declared")
        << QByteArray("<!DOCTYPE YBEL-Settings [<!ENTITY % p \"x\">]><YBEL-Settings><preset/></YBEL-Settings>");
    QTest::newRow("attribute lists declared") << AttributeListsPerElement(4000);
    QTest::newRow("attributes declared in one list") << AttributesInOneList(4000);
    QTest::newRow("empty internal subset after a comment and an instruction")
        << QByteArray("<!-- c --><?pi?><!DOCTYPE YBEL-Settings []><YBEL-Settings><preset/></YBEL-Settings>");
    QTest::newRow("internal subset after an identifier holding '>'")
        << QByteArray("<!DOCTYPE YBEL-Settings SYSTEM \"a>b\" []><YBEL-Settings><preset/></YBEL-Settings>");
    QTest::newRow("attribute lists declared, in UTF-16") << InUtf16(AttributeListsPerElement(4000));
    // No '<' of the library's markup is left among the bytes.
    QTest::newRow("attribute lists declared, in EBCDIC")
        << InDeclaredEncoding(AttributeListsPerElement(4000), "IBM037");
    QTest::newRow("nesting deeper than any library") << DeepNesting(4000);
    // The same hundred-attribute preset start tag that declarationIsReadFromItsOwnBytes uses.
    QByteArray manyAttributes("<YBEL-Settings><preset");
    for (int i = 0; i < 100; ++i)
        manyAttributes += " a" + QByteArray::number(i) + "=\"\"";
    QTest::newRow("a tag with a hundred attributes") << manyAttributes + "/></YBEL-Settings>";
    QTest::newRow("more presets than any library holds")
        << "<YBEL-Settings>" + QByteArray("<preset/>").repeated(PresetFile::MaxPresets + 1) + "</YBEL-Settings>";
    QTest::newRow("more elements than the largest library") << ElementsInOneCurve(PresetFile::MaxFileSize);
    QTest::newRow("a preset with several times the elements of one") << ElementsInOnePreset(300, 20000);
    QTest::newRow("the same, cut short") << CutShort(ElementsInOnePreset(300, 20000));
    QTest::newRow("elements below the depth the readers look at") << ElementsInOneFilter(4000);
    QTest::newRow("the same in UTF-7") << InDeclaredEncoding(ElementsInOneFilter(4000), "UTF-7");
    QTest::newRow("longer than any library") << LongAttribute("name", PresetFile::MaxFileSize, "n");
}

void TestPresetFile::unreadableTextIsNotRead()
{
    QFETCH(QByteArray, text);
    PresetList list;
    list.Add("Kept");
    // Set to values a refusal must replace. The checks then prove Read wrote every field and did
    // not keep these.
    PresetFile::Refusal refusal{PresetFile::Refusal::Kind::CutShort, 1, 1};
    QVERIFY(!PresetFile::Read(text, list.items, &refusal));
    // On refusal the list keeps its one item, and no presets are appended.
    QCOMPARE(list.items.size(), 1);
    QCOMPARE(list.At(0)->GetName(), QStringLiteral("Kept"));
    QCOMPARE(refusal.kind, PresetFile::Refusal::Kind::NotALibrary);
    QCOMPARE(refusal.line, 0);
    QCOMPARE(refusal.column, 0);
}

// A text begun as a library says where it goes wrong, or where it ends, just past its last
// character; columns count the characters of the file's own encoding.
void TestPresetFile::damagedTextSaysWhere_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<PresetFile::Refusal::Kind>("kind");
    QTest::addColumn<qint64>("line");
    QTest::addColumn<qint64>("column");
    constexpr auto cutShort = PresetFile::Refusal::Kind::CutShort;
    constexpr auto damaged = PresetFile::Refusal::Kind::Damaged;

    PresetList one;
    one.Add("Gr\u00f6\u00dfe");
    const QByteArray library = PresetFile::Write(one.items);
    const QByteArray withoutLastLine = library.chopped(qstrlen("</YBEL-Settings>\n"));
    QTest::newRow("without its last line") << withoutLastLine << cutShort << qint64(49) << qint64(1);
    QTest::newRow("cut in a tag") << library.left(library.indexOf("<curve na") + 9) << cutShort << qint64(4)
                                  << qint64(12);
    QTest::newRow("cut in a character of a name")
        << library.left(library.indexOf("\xc3\xb6") + 1) << cutShort << qint64(3) << qint64(18);
    QTest::newRow("document type only") << QByteArray("<!DOCTYPE YBEL-Settings>\n") << cutShort << qint64(2)
                                        << qint64(1);
    QTest::newRow("unclosed root") << QByteArray("<YBEL-Settings><preset name=\"A\"/>") << cutShort << qint64(1)
                                   << qint64(34);

    using namespace HostileLibraries;
    // In UTF-16 the position is the same as in UTF-8, because columns count characters, not bytes.
    QTest::newRow("in UTF-16") << InUtf16(withoutLastLine) << cutShort << qint64(49) << qint64(1);
    QTest::newRow("in windows-1252") << InDeclaredEncoding(withoutLastLine, "windows-1252") << cutShort << qint64(49)
                                     << qint64(1);
    const QByteArray declaredStart = InDeclaredEncoding("<!DOCTYPE YBEL-Settings><YBEL-Settings>", "windows-1252");
    QTest::newRow("in windows-1252, on the line of the declaration")
        << declaredStart << cutShort << qint64(1) << qint64(declaredStart.size() + 1);
    QTest::newRow("the largest library without its last line")
        << LongestLibrary().chopped(qstrlen("</YBEL-Settings>\n")) << cutShort
        << qint64(2 + 46 * PresetFile::MaxPresets + 1) << qint64(1);

    // A closing tag lost from the middle: the parser goes wrong where the tags no longer pair.
    QByteArray lostEndTag = library;
    lostEndTag.remove(lostEndTag.indexOf("  </curve>\n"), qstrlen("  </curve>\n"));
    QTest::newRow("a curve's end tag lost") << lostEndTag << damaged << qint64(47) << qint64(11);
    QTest::newRow("tag mismatch") << QByteArray("<YBEL-Settings><preset></curve></YBEL-Settings>") << damaged
                                  << qint64(1) << qint64(32);
    QTest::newRow("not well-formed after the document type")
        << QByteArray("<!DOCTYPE YBEL-Settings>\n<presets><a></b></presets>") << damaged << qint64(2) << qint64(17);
}

void TestPresetFile::damagedTextSaysWhere()
{
    QFETCH(QByteArray, text);
    QFETCH(PresetFile::Refusal::Kind, kind);
    QFETCH(qint64, line);
    QFETCH(qint64, column);

    PresetList list;
    list.Add("Kept");
    // Default-constructed, so each field checked was set by Read.
    PresetFile::Refusal refusal;
    QVERIFY(!PresetFile::Read(text, list.items, &refusal));
    QCOMPARE(list.items.size(), 1);
    QCOMPARE(refusal.kind, kind);
    QCOMPARE(refusal.line, line);
    QCOMPARE(refusal.column, column);
}

void TestPresetFile::declarationIsReadFromItsOwnBytes_data()
{
    QTest::addColumn<QByteArray>("declaration");

    QTest::newRow("none") << QByteArray();
    QTest::newRow("UTF-8") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
}

// The encoding is told by the first bytes alone: a text refused for its first tag is refused
// without a look at the rest, here memory that cannot be read, which a decoding of the whole
// text would crash on.
void TestPresetFile::declarationIsReadFromItsOwnBytes()
{
    QFETCH(QByteArray, declaration);

    // A hundred attributes make the start tag a refused one, as in the matching row of
    // unreadableTextIsNotRead.
    QByteArray head = declaration + "<YBEL-Settings";
    for (int i = 0; i < 100; ++i)
        head += " a" + QByteArray::number(i) + "=\"\"";
    // 256 KiB of blanks follow the tag and then the unreadable page. Only a reader that stays near
    // the start gets its answer without faulting.
    const GuardedBytes bytes(head + ">", 256 * 1024);
    PresetList list;
    PresetFile::Refusal refusal;
    QVERIFY(!PresetFile::Read(bytes.Text(), list.items, &refusal));
    QCOMPARE(refusal.kind, PresetFile::Refusal::Kind::NotALibrary);
}

// The limits leave room for a library of MaxPresets presets with every element written, some
// of them noted as comments and wrapped in white space, and for the attributes, comments and
// character data that a hand edit may add.
void TestPresetFile::fullLibraryAtTheLimitReads()
{
    PresetList one;
    one.Add("P");
    const QByteArray written = PresetFile::Write(one.items);
    // The preset's text runs from its indented start tag to the end of " </preset>\n", whose 11
    // characters are added to the end found.
    const qsizetype start = written.indexOf(" <preset");
    const qsizetype end = written.lastIndexOf(" </preset>\n") + 11;
    QByteArray preset = written.mid(start, end - start);
    // Before filter 0 of each curve, adds a comment holding '<' and '>' and an attribute whose
    // value holds '>'.
    preset.replace("<filter name=\"0\"", "<!-- a=1 b=2 > < --><filter note=\"x=1>\" name=\"0\"");
    // Before each of the four curves, adds character data that looks like a tag, and a processing
    // instruction.
    preset.replace("<curve ", "<![CDATA[<x a=1 b=2 c=3>]]><?edit a=1?><curve ");
    // The copies replace the single preset between the written header and root end.
    const QByteArray text = written.left(start) + preset.repeated(PresetFile::MaxPresets) + written.mid(end);

    PresetList opened;
    QVERIFY(PresetFile::Read(text, opened.items));
    QCOMPARE(opened.items.size(), PresetFile::MaxPresets);
    // The added markup changes nothing that is read: the last preset writes back exactly the
    // original one-preset library.
    QCOMPARE(PresetFile::Write({opened.items.last()}), written);
}

void TestPresetFile::numberText_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("text");

    // Six significant digits in the style of %g. Exponent form starts at 1e6 and at 1e-5, while
    // 0.0001 stays decimal.
    QTest::newRow("zero") << 0.0f << "0";
    QTest::newRow("negative half") << -3.5f << "-3.5";
    QTest::newRow("six digits") << 0.7071068f << "0.707107";
    QTest::newRow("whole") << 32000.0f << "32000";
    QTest::newRow("million in exponent form") << 1e6f << "1e+06";
    QTest::newRow("small in exponent form") << 1e-5f << "1e-05";
    QTest::newRow("0.0001 still decimal") << 0.0001f << "0.0001";
    // 10.03125 is exact in binary, so the seventh digit is a true tie, and it rounds to the even
    // 10.0312.
    QTest::newRow("tie rounds to even") << 10.03125f << "10.0312";
}

void TestPresetFile::numberText()
{
    QFETCH(float, value);
    QFETCH(QString, text);
    QCOMPARE(FormatNumber(value), text);
    // Starting from NaN, a ParseNumber that reports success without storing a value fails the
    // check below, since every comparison with NaN is false.
    float read = std::numeric_limits<float>::quiet_NaN();
    QVERIFY(ParseNumber(text, &read));
    // The relative bound of 5e-6 allows for the digits dropped. For zero it demands an exact read.
    QVERIFY(qAbs(read - value) <= 5e-6f * qAbs(value));
}

// Runs the tests with a QCoreApplication, without a GUI. The moc include is needed because the
// Q_OBJECT class is declared in this file.
QTEST_GUILESS_MAIN(TestPresetFile)
#include "tst_presetfile.moc"
