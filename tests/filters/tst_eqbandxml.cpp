/*
 * Checks how KXEQBand writes itself to a filter XML element and reads itself back from one.
 * Writing is checked attribute by attribute against expected text, including the
 * six-significant-digit number form and its independence from the user's locale. Reading is
 * checked for the defaults it takes on absent or malformed attributes and for the order of the
 * signals it emits, recorded by a SectionSignalLog. Round trips then confirm that only digits
 * beyond the sixth are lost and that a rounded Q still gives an identical coefficient block.
 */
#include "eqband.h"

#include "coefficientblock.h"
#include "signallog.h"

#include <QDomDocument>
#include <QLocale>
#include <QTest>

#include <clocale>
#include <cmath>

namespace {

QDomElement ParseElement(QDomDocument& doc, const QString& text)
{
    // A malformed row aborts the whole run through qFatal instead of handing a null element to
    // FromXML and failing in a misleading place.
    if (!doc.setContent(text))
        qFatal("test element does not parse: %s", qPrintable(text));
    return doc.documentElement();
}

// Six significant digits: what the element keeps of a float.
bool SameToSixDigits(float read, float written)
{
    // The equality check covers a written value of zero, where the relative bound is zero too.
    // Example: written 0.7071068 and read 0.707107 differ by about 2e-7, well inside 5e-6 *
    // 0.7071068, about 3.5e-6.
    return read == written || std::fabs(read - written) <= 5e-6f * std::fabs(written);
}

// The sampling rate has no getter: the value a read reports is the one it stored.
QString ReportedSamplingRate(const SectionSignalLog& log)
{
    // Takes the first SamplingRateSet entry. mid(16) skips the 16 characters of "SamplingRateSet("
    // and chopped(1) drops the closing parenthesis, so "SamplingRateSet(48000)" gives "48000". An
    // empty result means no rate was set.
    for (const QString& entry : log.entries)
        if (entry.startsWith(QLatin1String("SamplingRateSet(")))
            return entry.mid(16).chopped(1);
    return QString();
}

} // namespace

class TestEQBandXml : public QObject {
    Q_OBJECT

private slots:
    void writesFilterElement_data();
    void writesFilterElement();
    void writtenNumbersIgnoreTheUserLocale();
    void readTakesDefaults_data();
    void readTakesDefaults();
    void readEmitsInOrder();
    void roundTripKeepsSixDigits_data();
    void roundTripKeepsSixDigits();
    void roundedQRedesignsTheSameBlock();
};

void TestEQBandXml::writesFilterElement_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<float>("samplingRate");
    QTest::addColumn<uint32>("type");
    QTest::addColumn<float>("frequency");
    QTest::addColumn<float>("q");
    QTest::addColumn<float>("gain");
    QTest::addColumn<QStringList>("texts"); // name, fs, type, fc, q, gain
    QTest::newRow("low-pass 120 Hz")
        << "Crossover" << 32000.0f << EQType::LowPass << 120.0f << 0.7071068f << 0.0f
        << QStringList({"Crossover", "32000", "1", "120", "0.707107", "0"});
    QTest::newRow("exponent form and negative gain")
        << "x" << 44100.0f << uint32(3) << 1e6f << 1e-5f << -3.5f
        << QStringList({"x", "44100", "3", "1e+06", "1e-05", "-3.5"});
    // Exact ties at the seventh digit round to the even sixth: 10.03125 gives 10.0312, 100.0625
    // gives 100.062 and 1234565 gives 1.23456e+06. The row also covers an empty name, the largest
    // uint32 type written in full and the sign of negative zero.
    QTest::newRow("exact ties round to even")
        << "" << 1234565.0f << uint32(4294967295u) << 10.03125f << 100.0625f << -0.0f
        << QStringList({"", "1.23456e+06", "4294967295", "10.0312", "100.062", "-0"});
}

void TestEQBandXml::writesFilterElement()
{
    QFETCH(QString, name);
    QFETCH(float, samplingRate);
    QFETCH(uint32, type);
    QFETCH(float, frequency);
    QFETCH(float, q);
    QFETCH(float, gain);
    QFETCH(QStringList, texts);
    KXEQBand band(nullptr, "default", 4);
    band.SetName(name);
    band.SetSamplingRate(samplingRate);
    band.SetAll(type, frequency, q, gain);

    QDomDocument doc;
    const QDomElement e = band.ToXML(doc);

    QCOMPARE(e.tagName(), QStringLiteral("filter"));
    // The element is created by the document but not attached to it, and it must carry no children
    // and exactly six attributes.
    QVERIFY(e.parentNode().isNull());
    QVERIFY(!e.hasChildNodes());
    QCOMPARE(e.attributes().count(), 6);
    const QStringList attributes = {"name", "fs", "type", "fc", "q", "gain"};
    for (int i = 0; i < attributes.size(); ++i)
        QCOMPARE(e.attribute(attributes[i], QStringLiteral("<missing>")), texts[i]);
}

void TestEQBandXml::writtenNumbersIgnoreTheUserLocale()
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Installed or not, a decimal comma locale must not reach the file.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    KXEQBand band(nullptr, "default", 0);
    band.SetAll(EQType::LowPass, 1234.5f, 0.7071068f, 0);
    QDomDocument doc;
    const QDomElement e = band.ToXML(doc);
    // Both locales are restored before any comparison, because a failing QCOMPARE returns from the
    // test and would leave them set for the tests after it.
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(previous);

    QCOMPARE(e.attribute("fc"), QStringLiteral("1234.5"));
    QCOMPARE(e.attribute("q"), QStringLiteral("0.707107"));
}

void TestEQBandXml::readTakesDefaults_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("samplingRate");
    QTest::addColumn<uint32>("type");
    QTest::addColumn<float>("frequency");
    QTest::addColumn<float>("q");
    QTest::addColumn<float>("gain");
    QTest::newRow("all present")
        << R"(<filter name="A" fs="48000" type="1" fc="120" q="0.707107" gain="-3"/>)"
        << "A" << "48000" << uint32(1) << 120.0f << 0.707107f << -3.0f;
    // Absent attributes fall back to fixed values, not to the band's earlier state. The name
    // becomes "default" although the band was built as "before", and type, frequency, Q and gain
    // become zero.
    QTest::newRow("no attributes") << "<filter/>" << "default" << "0" << uint32(0) << 0.0f << 0.0f << 0.0f;
    QTest::newRow("no fs")
        << R"(<filter name="A" type="2" fc="80" q="1" gain="0"/>)"
        << "A" << "0" << uint32(2) << 80.0f << 1.0f << 0.0f;
    QTest::newRow("empty name is kept")
        << R"(<filter name="" fs="32000" type="5" fc="1000" q="5" gain="0"/>)"
        << "" << "32000" << uint32(5) << 1000.0f << 5.0f << 0.0f;
    // Type is read as an unsigned decimal 32-bit number. Anything else, as here and in the
    // hexadecimal, negative and 33-bit rows below, gives 0, while 4294967295 is still accepted.
    QTest::newRow("type not a number")
        << R"(<filter fs="32000" type="peak" fc="1000" q="5" gain="1"/>)"
        << "default" << "32000" << uint32(0) << 1000.0f << 5.0f << 1.0f;
    QTest::newRow("type hexadecimal") << R"(<filter type="0x5"/>)" << "default" << "0" << uint32(0) << 0.0f << 0.0f << 0.0f;
    QTest::newRow("type negative") << R"(<filter type="-1"/>)" << "default" << "0" << uint32(0) << 0.0f << 0.0f << 0.0f;
    QTest::newRow("type above 32 bits") << R"(<filter type="4294967296"/>)" << "default" << "0" << uint32(0) << 0.0f << 0.0f << 0.0f;
    QTest::newRow("type largest 32-bit") << R"(<filter type="4294967295"/>)" << "default" << "0" << uint32(4294967295u) << 0.0f << 0.0f << 0.0f;
    // Trailing text rejects a number whole instead of keeping its leading digits. Surrounding
    // blanks and exponent form, by contrast, are accepted in the last row.
    QTest::newRow("numbers with trailing text")
        << R"(<filter fs="32000Hz" type="1" fc="120 Hz" q="0.7x" gain="3dB"/>)"
        << "default" << "0" << uint32(1) << 0.0f << 0.0f << 0.0f;
    QTest::newRow("empty numbers") << R"(<filter fs="" fc="" q="" gain=""/>)" << "default" << "0" << uint32(0) << 0.0f << 0.0f << 0.0f;
    QTest::newRow("exponent form and surrounding blanks")
        << R"(<filter fs=" 3.2e4 " type="1" fc="1e+03" q=".5" gain="-1.5e0"/>)"
        << "default" << "32000" << uint32(1) << 1000.0f << 0.5f << -1.5f;
}

void TestEQBandXml::readTakesDefaults()
{
    QFETCH(QString, element);
    QFETCH(QString, name);
    QFETCH(QString, samplingRate);
    QFETCH(uint32, type);
    QFETCH(float, frequency);
    QFETCH(float, q);
    QFETCH(float, gain);
    KXEQBand band(nullptr, "before", 7);
    // Values other than the defaults are set first, which shows that the read overwrites every
    // field. The log is attached only afterwards, so it holds just the signals of FromXML.
    band.SetAll(EQType::LowPass, 50, 2, 1);
    SectionSignalLog log(&band);
    QDomDocument doc;

    band.FromXML(ParseElement(doc, element));

    QCOMPARE(band.GetName(), name);
    QCOMPARE(ReportedSamplingRate(log), samplingRate);
    QCOMPARE(band.GetType(), type);
    QCOMPARE(band.GetFrequency(), frequency);
    QCOMPARE(band.GetQ(), q);
    QCOMPARE(band.GetGain(), gain);
    // None of these rows leads FromXML to emit VersionSet, whatever attributes the element
    // carries.
    QVERIFY(!log.entries.join(' ').contains(QLatin1String("VersionSet")));
}

void TestEQBandXml::readEmitsInOrder()
{
    KXEQBand band(nullptr, "default", 0);
    SectionSignalLog log(&band);
    QDomDocument doc;

    band.FromXML(ParseElement(
        doc, R"(<filter name="Sub" fs="48000" type="1" fc="120" q="0.707107" gain="0"/>)"));

    // Setting the name and sampling rate emits one EQChanged. Type, frequency, Q and gain are then
    // set in that order and followed by a second EQChanged.
    QCOMPARE(log.entries, QStringList({"NameSet(Sub)", "SamplingRateSet(48000)", "EQChanged()",
                                       "TypeSet(1)", "FrequencySet(120)", "QSet(0.707107)",
                                       "GainSet(0)", "EQChanged()"}));
}

void TestEQBandXml::roundTripKeepsSixDigits_data()
{
    QTest::addColumn<float>("samplingRate");
    QTest::addColumn<uint32>("type");
    QTest::addColumn<float>("frequency");
    QTest::addColumn<float>("q");
    QTest::addColumn<float>("gain");
    QTest::newRow("low-pass") << 32000.0f << EQType::LowPass << 120.0f << 0.7071068f << 0.0f;
    // Seven significant digits: the seventh is lost on writing, so these values can only be
    // compared through SameToSixDigits.
    QTest::newRow("high-pass, seven digits") << 44100.0f << EQType::HighPass << 33.33333f << 1.234567f << 0.0f;
    QTest::newRow("peak +6 dB") << 32000.0f << EQType::Peak << 1000.0f << 5.0f << 6.0f;
    QTest::newRow("flat with a gain") << 48000.0f << uint32(3) << 57.12345f << 12.34567f << -12.34567f;
    QTest::newRow("small numbers") << 32000.0f << uint32(0) << 1.234567e-5f << 9.876543e-7f << -1.5e-3f;
}

void TestEQBandXml::roundTripKeepsSixDigits()
{
    QFETCH(float, samplingRate);
    QFETCH(uint32, type);
    QFETCH(float, frequency);
    QFETCH(float, q);
    QFETCH(float, gain);
    KXEQBand written(nullptr, "default", 0);
    written.SetName("Band 3");
    written.SetSamplingRate(samplingRate);
    written.SetAll(type, frequency, q, gain);
    QDomDocument doc;
    const QDomElement e = written.ToXML(doc);

    KXEQBand read(nullptr, "default", 0);
    SectionSignalLog log(&read);
    read.FromXML(e);

    QCOMPARE(read.GetName(), QStringLiteral("Band 3"));
    QCOMPARE(read.GetType(), type);
    // The rate read back is visible only in the logged signal text, which is converted to float
    // here to compare it.
    QVERIFY(SameToSixDigits(ReportedSamplingRate(log).toFloat(), samplingRate));
    QVERIFY(SameToSixDigits(read.GetFrequency(), frequency));
    QVERIFY(SameToSixDigits(read.GetQ(), q));
    QVERIFY(SameToSixDigits(read.GetGain(), gain));
}

void TestEQBandXml::roundedQRedesignsTheSameBlock()
{
    KXEQBand written(nullptr, "default", 0);
    written.SetAll(EQType::LowPass, 120, 0.7071068f, 0);
    QDomDocument doc;
    const QDomElement e = written.ToXML(doc);

    KXEQBand read(nullptr, "default", 0);
    read.FromXML(e);

    // 0.7071068 is written as 0.707107 and read back as that different float. Yet the Block of
    // each band is equal, so rounding in the file leaves the stored coefficients unchanged.
    QCOMPARE(read.GetQ(), 0.707107f);
    QVERIFY(read.GetQ() != written.GetQ());
    QCOMPARE(Block(read), Block(written));
}

QTEST_GUILESS_MAIN(TestEQBandXml)
#include "tst_eqbandxml.moc"
