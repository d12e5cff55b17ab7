#include "presetfile.h"

#include "kxobject.h"
#include "wbelgroupsetting.h"

#include <QDomAttr>
#include <QDomDocument>
#include <QDomDocumentType>
#include <QDomElement>
#include <QDomImplementation>
#include <QDomNamedNodeMap>
#include <QStringList>
#include <QXmlStreamReader>

#include <algorithm>
#include <vector>

namespace PresetFile {
namespace {

const QString RootTag = QStringLiteral("YBEL-Settings");

// The order of the attributes in each start tag of the file.
const QStringList& AttributeOrder(const QString& tag)
{
    static const QStringList root{QStringLiteral("version")};
    static const QStringList named{QStringLiteral("name")};
    static const QStringList filter{QStringLiteral("name"), QStringLiteral("fs"), QStringLiteral("type"),
                                    QStringLiteral("fc"),   QStringLiteral("q"),  QStringLiteral("gain")};
    static const QStringList gain{QStringLiteral("gain"), QStringLiteral("port")};
    static const QStringList none;
    if (tag == QLatin1String("filter"))
        return filter;
    if (tag == QLatin1String("input") || tag == QLatin1String("output"))
        return gain;
    if (tag == QLatin1String("preset") || tag == QLatin1String("curve"))
        return named;
    if (tag == RootTag)
        return root;
    return none;
}

// Tab, line feed and carriage return aside (they are escaped), the characters XML 1.0 cannot
// carry: the other control characters, lone surrogates, U+FFFE and U+FFFF.
bool IsForbiddenInXml(QChar c)
{
    return c.unicode() < 0x20 || c.isSurrogate() || c.unicode() >= 0xFFFE;
}

// An attribute value as XML requires it. Tabs and line breaks become character references,
// since a reader would otherwise turn them into blanks. Characters that XML 1.0 cannot carry
// at all (most control characters, lone surrogates) become U+FFFD: written raw they would make
// the whole file unreadable, and with it every preset in it.
void AppendAttributeValue(const QString& value, QString& out)
{
    const auto needsCare = [](QChar c) {
        return c == u'&' || c == u'<' || c == u'"' || IsForbiddenInXml(c);
    };
    if (std::none_of(value.begin(), value.end(), needsCare)) {
        out += value;
        return;
    }
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c.isHighSurrogate() && i + 1 < value.size() && value.at(i + 1).isLowSurrogate()) {
            out += c;
            out += value.at(++i);
            continue;
        }
        switch (c.unicode()) {
        case u'&': out += QLatin1String("&amp;"); break;
        case u'<': out += QLatin1String("&lt;"); break;
        case u'"': out += QLatin1String("&quot;"); break;
        case u'\t': out += QLatin1String("&#x9;"); break;
        case u'\n': out += QLatin1String("&#xa;"); break;
        case u'\r': out += QLatin1String("&#xd;"); break;
        default: out += IsForbiddenInXml(c) ? QChar(QChar::ReplacementCharacter) : c; break;
        }
    }
}

void AppendAttribute(const QString& name, const QString& value, QString& out)
{
    out += u' ';
    out += name;
    out += QLatin1String("=\"");
    AppendAttributeValue(value, out);
    out += u'"';
}

// The attributes in the order of the element's table. Any attribute the table does not name
// follows in name order, so that nothing is dropped and the text still does not depend on
// hashing.
void AppendAttributes(const QDomElement& e, QString& out)
{
    const QStringList& order = AttributeOrder(e.tagName());
    int written = 0;
    for (const QString& name : order) {
        if (e.hasAttribute(name)) {
            AppendAttribute(name, e.attribute(name), out);
            ++written;
        }
    }
    const QDomNamedNodeMap map = e.attributes();
    if (map.count() == written)
        return;
    std::vector<QDomAttr> others;
    for (int i = 0; i < map.count(); ++i) {
        const QDomAttr a = map.item(i).toAttr();
        if (!order.contains(a.name()))
            others.push_back(a);
    }
    std::sort(others.begin(), others.end(), [](const QDomAttr& a, const QDomAttr& b) { return a.name() < b.name(); });
    for (const QDomAttr& a : others)
        AppendAttribute(a.name(), a.value(), out);
}

void AppendStartTag(const QDomElement& e, int depth, QString& out)
{
    out.resize(out.size() + depth, u' ');
    out += u'<';
    out += e.tagName();
    AppendAttributes(e, out);
}

void AppendEndTag(const QDomElement& e, int depth, QString& out)
{
    out.resize(out.size() + depth, u' ');
    out += QLatin1String("</");
    out += e.tagName();
    out += QLatin1String(">\n");
}

// The file holds elements only, so other nodes (there are none in what the writers build)
// are not written.
void AppendElement(const QDomElement& e, int depth, QString& out)
{
    AppendStartTag(e, depth, out);
    QDomElement child = e.firstChildElement();
    if (child.isNull()) {
        out += QLatin1String("/>\n");
        return;
    }
    out += QLatin1String(">\n");
    for (; !child.isNull(); child = child.nextSiblingElement())
        AppendElement(child, depth + 1, out);
    AppendEndTag(e, depth, out);
}

// The readers look no deeper than the elements of a curve: root, "preset", "curve", "filter".
constexpr int ReadDepth = 4;

// What a full library of MaxPresets builds: the root, and per preset its own element, four
// curves and the nine elements of each curve. Every element the reader builds counts against
// this one budget, wherever it sits, so a damaged file cannot make the reader build more than
// the largest library would.
constexpr int ElementsPerPreset = 1 + 4 * (1 + 9);
constexpr int ElementBudget = 1 + MaxPresets * ElementsPerPreset;

// Parses text as XML and builds, in doc, the elements down to ReadDepth with their
// attributes: all that the readers look at. Deeper elements, text, comments and instructions
// are checked for well-formedness but not built. QDomDocument's own parser takes time that
// grows with the square of the nesting depth, so a damaged file nested a hundred thousand
// levels deep would keep it busy for minutes.
//
// The file has no entity declarations. A document type that declares any makes the text
// unreadable before the first element: a few kilobytes of entity referenced a few thousand
// times would otherwise grow into gigabytes.
bool ParseReadableElements(const QByteArray& text, QDomDocument& doc)
{
    QXmlStreamReader reader(text);
    reader.setNamespaceProcessing(false);
    QDomNode parent;
    int depth = 0;
    int elements = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            if (!reader.entityDeclarations().isEmpty())
                return false;
            break;
        case QXmlStreamReader::StartElement:
            if (++depth <= ReadDepth) {
                if (++elements > ElementBudget)
                    return false;
                QDomElement e = doc.createElement(reader.qualifiedName().toString());
                for (const QXmlStreamAttribute& a : reader.attributes())
                    e.setAttribute(a.qualifiedName().toString(), a.value().toString());
                // The document exists only once it has made its first element.
                parent = (depth == 1 ? QDomNode(doc) : parent).appendChild(e);
            }
            break;
        case QXmlStreamReader::EndElement:
            if (depth-- <= ReadDepth)
                parent = parent.parentNode();
            break;
        default:
            break;
        }
    }
    return !reader.hasError();
}

} // namespace

QByteArray Write(const QList<KXObject*>& presets)
{
    QDomDocument doc(QDomImplementation().createDocumentType(RootTag, QString(), QString()));
    QDomElement root = doc.createElement(RootTag);
    root.setAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    doc.appendChild(root);

    QString text = QLatin1String("<!DOCTYPE ") + doc.doctype().name() + QLatin1String(">\n");
    if (presets.isEmpty()) {
        AppendElement(root, 0, text);
        return text.toUtf8();
    }
    // Each preset's elements are written and let go before the next preset's are built: the
    // text is the same as from the whole tree under the root, without holding a large
    // library twice over.
    AppendStartTag(root, 0, text);
    text += QLatin1String(">\n");
    for (KXObject* preset : presets)
        AppendElement(preset->ToXML(doc), 1, text);
    AppendEndTag(root, 0, text);
    return text.toUtf8();
}

bool Read(const QByteArray& text, QList<KXObject*>& presets)
{
    if (text.size() > MaxFileSize)
        return false;
    QDomDocument doc;
    if (!ParseReadableElements(text, doc))
        return false;
    const QDomElement root = doc.documentElement();
    int elements = 0;
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (++elements > MaxPresets)
            return false;
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        auto* preset = new KXWBELGroupSetting(nullptr, "New Setting", 0);
        preset->FromXML(e);
        presets.append(preset);
    }
    return true;
}

} // namespace PresetFile
