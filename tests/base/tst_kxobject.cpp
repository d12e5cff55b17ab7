/*
 * Exercises KXObject's observable behaviour through Qt Test slots: how often its setters emit
 * signals, the split between its own name and the QObject object name, what its copying
 * constructor carries over, and how ToXML and FromXML round-trip, including their fallbacks and
 * their error. Each slot builds fresh objects, so no state passes between slots. The last slot
 * drives ShowInformation's message box from a zero-delay timer, because the box runs its own modal
 * loop and returns only once a button is clicked.
 */
#include "generalexception.h"
#include "kxobject.h"
#include "showinformation.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

class TestKXObject : public QObject {
    Q_OBJECT

private slots:
    void settersEmitEveryTime();
    void ownNameIsSeparateFromObjectName();
    void copyTakesNameAndVersionOnly();
    void xmlRoundTrip();
    void fromXmlWithoutVersionSetsZero_data();
    void fromXmlWithoutVersionSetsZero();
    void fromXmlRejectsAnotherTag();
    void showInformationIsModalWithOneDefaultOk();
};

void TestKXObject::settersEmitEveryTime()
{
    KXObject o(nullptr, "Default", 0);
    QSignalSpy names(&o, &KXObject::NameSet);
    QSignalSpy versions(&o, &KXObject::VersionSet);
    // Setting the same name twice still emits twice, and setting version 0 over 0 emits once, so
    // NameSet and VersionSet mark each call, not a change of value.
    o.SetName("Default");
    o.SetName("Default");
    o.SetVersion(0);
    QCOMPARE(names.count(), 2);
    QCOMPARE(names.at(1).at(0).toString(), QStringLiteral("Default"));
    QCOMPARE(versions.count(), 1);
}

void TestKXObject::ownNameIsSeparateFromObjectName()
{
    KXObject o(nullptr, "First", 1);
    // SetName changes only what GetName returns; the name passed to the constructor stays as the
    // QObject objectName.
    o.SetName("Second");
    QCOMPARE(o.GetName(), QStringLiteral("Second"));
    QCOMPARE(o.objectName(), QStringLiteral("First"));
}

void TestKXObject::copyTakesNameAndVersionOnly()
{
    QObject parent;
    KXObject original(&parent, "Toolkit", 3);
    original.SetName("Own");
    original.SetVersion(7);
    // The original gets a child, which must not appear under the copy.
    new QObject(&original);
    int received = 0;
    // Counts NameSet on the original, to show that the copy's setter reaches none of the
    // original's connections.
    connect(&original, &KXObject::NameSet, this, [&] { ++received; });

    QObject otherParent;
    KXObject copy(&otherParent, original);
    QCOMPARE(copy.GetName(), QStringLiteral("Own"));
    QDomDocument doc;
    // The version is read back only through the written XML attribute.
    QCOMPARE(copy.ToXML(doc).attribute("version"), QStringLiteral("7"));
    // The copy's object name comes from the original's own name "Own", not from its objectName
    // "Toolkit".
    QCOMPARE(copy.objectName(), QStringLiteral("Own"));
    QCOMPARE(copy.parent(), &otherParent);
    QVERIFY(copy.children().isEmpty());
    copy.SetName("Changed");
    QCOMPARE(received, 0);
}

void TestKXObject::xmlRoundTrip()
{
    QDomDocument doc;
    KXObject written(nullptr, "Default", 0);
    const QDomElement e = written.ToXML(doc);
    QCOMPARE(e.tagName(), QStringLiteral("KXObject"));
    QCOMPARE(e.attribute("version"), QStringLiteral("0"));
    QCOMPARE(e.attribute("name"), QStringLiteral("Default"));
    // ToXML creates the element in doc but leaves it unattached.
    QVERIFY(e.parentNode().isNull());

    KXObject read(nullptr, "x", 7);
    QSignalSpy names(&read, &KXObject::NameSet);
    read.FromXML(e);
    QCOMPARE(read.GetName(), QStringLiteral("Default"));
    // FromXML takes the name through a path that emits NameSet exactly once.
    QCOMPARE(names.count(), 1);
    QDomDocument again;
    QCOMPARE(read.ToXML(again).attribute("version"), QStringLiteral("0"));
}

void TestKXObject::fromXmlWithoutVersionSetsZero_data()
{
    QTest::addColumn<QString>("version");
    QTest::newRow("missing") << QString();
    QTest::newRow("not a number") << QStringLiteral("v2");
    // One past the largest int, so this row checks overflow, not parsing; like the other rows it
    // must read as version 0.
    QTest::newRow("beyond int") << QStringLiteral("2147483648");
}

void TestKXObject::fromXmlWithoutVersionSetsZero()
{
    QFETCH(QString, version);
    QDomDocument doc;
    QDomElement e = doc.createElement("KXObject");
    // A null string means no attribute at all, which differs from an empty attribute.
    if (!version.isNull())
        e.setAttribute("version", version);
    KXObject o(nullptr, "x", 5);
    QSignalSpy versions(&o, &KXObject::VersionSet);
    o.FromXML(e);
    QCOMPARE(versions.count(), 1);
    QCOMPARE(versions.at(0).at(0).toInt(), 0);
    // With no name attribute, the name read back is a null string.
    QVERIFY(o.GetName().isNull());
}

void TestKXObject::fromXmlRejectsAnotherTag()
{
    QDomDocument doc;
    KXObject o(nullptr, "x", 5);
    QSignalSpy names(&o, &KXObject::NameSet);
    try {
        o.FromXML(doc.createElement("preset"));
        QFAIL("no exception");
    } catch (const KXGeneralException& e) {
        // The exception carries only this message, with both extra text fields empty.
        QCOMPARE(e.message, QStringLiteral("This document has an invalid measurement structure."));
        QVERIFY(e.text2.isEmpty() && e.text3.isEmpty());
    }
    // The tag is rejected before any name is set.
    QCOMPARE(names.count(), 0);
}

void TestKXObject::showInformationIsModalWithOneDefaultOk()
{
    QString caption, text;
    int buttons = 0;
    bool okIsDefault = false, hasParent = true;
    // The zero-delay timer fires inside the modal loop that ShowInformation starts, when the box
    // is the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        caption = box->windowTitle();
        text = box->text();
        buttons = box->buttons().size();
        okIsDefault = box->defaultButton() == box->button(QMessageBox::Ok);
        hasParent = box->parentWidget() != nullptr;
        // Clicking Ok ends the modal loop, so ShowInformation returns and the checks below run.
        box->button(QMessageBox::Ok)->click();
    });
    ShowInformation("Y-BEL Problem", "Something failed.");
    QCOMPARE(caption, QStringLiteral("Y-BEL Problem"));
    QCOMPARE(text, QStringLiteral("Something failed."));
    QCOMPARE(buttons, 1);
    QVERIFY(okIsDefault);
    QVERIFY(!hasParent);
}

// QTEST_MAIN creates a QApplication, which the message box needs.
QTEST_MAIN(TestKXObject)
#include "tst_kxobject.moc"
