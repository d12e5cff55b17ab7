#include "presetfile.h"

#include "kxobject.h"
#include "wbelgroupsetting.h"

#include <QBuffer>
#include <QDomAttr>
#include <QDomDocument>
#include <QDomDocumentType>
#include <QDomElement>
#include <QDomImplementation>
#include <QDomNamedNodeMap>
#include <QStringDecoder>
#include <QStringList>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <optional>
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
// curves and the nine elements of each curve. Every element down to ReadDepth counts against
// this one budget, wherever it sits, so a damaged file cannot make the reader build more than
// the largest library would.
constexpr int ElementsPerPreset = 1 + 4 * (1 + 9);
constexpr int ElementBudget = 1 + MaxPresets * ElementsPerPreset;

// The elements that one child of the root may hold, itself and all below it at any depth: six
// times what a preset holds, room for the notes, surplus curves and sections that a hand edit
// may add. Without it one preset could fill the file with millions of elements below
// ReadDepth, each start tag costing the parser as much as one above; nest them as deep, at a
// record per open level; or build at once the tree that the budget above allows the whole
// library.
constexpr int MaxElementsPerPreset = 256;

// A library has at most six attributes to an element. The parser compares each attribute of a
// start tag with all before it, so one tag with a hundred thousand attributes would take it
// minutes.
constexpr int MaxAttributesPerTag = 64;

// The attributes that the readers look up; no other is built.
const std::array<QString, 6> ReadAttributes{QStringLiteral("name"), QStringLiteral("fs"), QStringLiteral("type"),
                                            QStringLiteral("fc"),   QStringLiteral("q"),  QStringLiteral("gain")};

// Skips from i past the first occurrence of close, or to the end when there is none.
qsizetype After(QByteArrayView text, qsizetype i, QByteArrayView close)
{
    const qsizetype found = text.indexOf(close, i);
    return found < 0 ? text.size() : found + close.size();
}

// Looks at the markup of UTF-8 text before the parser does, since the parser's costliest work
// is done before it reports a token: a start tag may carry at most MaxAttributesPerTag
// attributes (the '=' signs outside quoted values), and a document type no internal subset
// ('[' outside quoted identifiers). A library's document type is the bare name. The
// declarations of a subset cost the parser time that grows with the square of their number,
// all of it spent before the document type reaches the reader, and a few kilobytes of entity
// referenced a few thousand times would grow into gigabytes. Comments, processing
// instructions and character data sections are passed over, since they may hold '<' freely.
bool MarkupWithinLimits(QByteArrayView text)
{
    qsizetype i = 0;
    while ((i = text.indexOf('<', i)) >= 0) {
        const QByteArrayView rest = text.sliced(++i);
        if (rest.startsWith("!--")) {
            i = After(text, i, "-->");
            continue;
        }
        if (rest.startsWith("![CDATA[")) {
            i = After(text, i, "]]>");
            continue;
        }
        if (rest.startsWith('?')) {
            i = After(text, i, "?>");
            continue;
        }
        const bool documentType = rest.startsWith("!DOCTYPE");
        if (!documentType && (rest.startsWith('!') || rest.startsWith('/')))
            continue;
        int attributes = 0;
        char quote = 0;
        for (; i < text.size() && (quote != 0 || text[i] != '>'); ++i) {
            const char c = text[i];
            if (quote != 0) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (documentType ? c == '[' : (c == '=' && ++attributes > MaxAttributesPerTag)) {
                return false;
            }
        }
    }
    return true;
}

// A stream reader over text that decodes it a block at a time, as it decodes what it reads
// from a device: handed the array itself, the reader would decode the whole text before its
// first token, a second copy of the file at twice its size.
class BlockwiseReader {
public:
    explicit BlockwiseReader(const QByteArray& text)
    {
        buffer.setData(text);
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
        reader.setNamespaceProcessing(false);
    }

    QXmlStreamReader& Reader() { return reader; }

private:
    QBuffer buffer;
    QXmlStreamReader reader;
};

// The encoding that the XML declaration at the start of text names; empty without one. Only
// the blocks that the declaration takes are decoded.
QByteArray DeclaredEncoding(const QByteArray& text)
{
    BlockwiseReader declaration(text);
    declaration.Reader().readNext();
    return declaration.Reader().documentEncoding().toLatin1();
}

// The text in UTF-8, where every ASCII character is a byte of its own, so that the checks see
// the markup the parser will: UTF-7 or EBCDIC would hide it from a look at the bytes. Text in
// UTF-8 (every library the editor writes) stays as it is. Text in another encoding (by its
// byte-order signature or the byte pattern of a first '<' in UTF-16 or UTF-32, else as its XML
// declaration names it) is decoded, the declaration itself included, and its declaration is
// blanked out: it would name the encoding no longer used, and blanks keep every line and
// column of the rest where the file has them. False when it does not decode.
bool InUtf8(const QByteArray& text, QByteArray& utf8)
{
    QStringDecoder decoder;
    if (const std::optional<QStringConverter::Encoding> detected = QStringConverter::encodingForData(text, u'<')) {
        decoder = QStringDecoder(*detected);
    } else {
        const QByteArray named = DeclaredEncoding(text);
        if (named.isEmpty() || named.compare("UTF-8", Qt::CaseInsensitive) == 0) {
            utf8 = text;
            return true;
        }
        decoder = QStringDecoder(named.constData());
    }
    if (!decoder.isValid())
        return false;
    QString characters = decoder.decode(text);
    if (decoder.hasError())
        return false;
    if (characters.startsWith(u"<?xml") && characters.size() > 5 && characters.at(5).isSpace()) {
        const qsizetype end = characters.indexOf(u"?>");
        for (qsizetype i = 0, blanked = end < 0 ? characters.size() : end + 2; i < blanked; ++i) {
            if (characters.at(i) != u'\n' && characters.at(i) != u'\r')
                characters[i] = u' ';
        }
    }
    utf8 = characters.toUtf8();
    return true;
}

// The first pass: true when text is well-formed XML within every limit of a library. It
// builds nothing, so a file refused here costs no more than parsing it. A text that began as a
// library, its document type or its root named as a library's, and then is not well-formed is
// refused as damaged, with where the parser stopped: cut short when it simply ends there.
bool IsReadableLibrary(const QByteArray& text, Refusal& refusal)
{
    if (!MarkupWithinLimits(text))
        return false;
    BlockwiseReader blockwise(text);
    QXmlStreamReader& reader = blockwise.Reader();
    bool begun = false;
    int depth = 0;
    int presets = 0;
    int elements = 0;
    int elementsInPreset = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            begun = reader.dtdName() == RootTag;
            break;
        case QXmlStreamReader::StartElement:
            if (++depth == 1)
                begun = begun || reader.name() == RootTag;
            if (depth == 2) {
                elementsInPreset = 0;
                if (++presets > MaxPresets)
                    return false;
            }
            if ((depth >= 2 && ++elementsInPreset > MaxElementsPerPreset)
                || (depth <= ReadDepth && ++elements > ElementBudget))
                return false;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    if (!reader.hasError())
        return true;
    if (begun) {
        const bool cutShort = reader.error() == QXmlStreamReader::PrematureEndOfDocumentError;
        refusal = {cutShort ? Refusal::Kind::CutShort : Refusal::Kind::Damaged, reader.lineNumber(),
                   reader.columnNumber() + 1};
    }
    return false;
}

// A name cut to MaxNameLength, without splitting a character in two.
QString BoundedName(QStringView name)
{
    if (name.size() <= MaxNameLength)
        return name.toString();
    const bool pairCut = name[MaxNameLength - 1].isHighSurrogate() && name[MaxNameLength].isLowSurrogate();
    return name.first(pairCut ? MaxNameLength - 1 : MaxNameLength).toString();
}

// The element being read, with the attributes the readers look up; its name no longer than
// the editor keeps one.
QDomElement NewElement(QDomDocument& doc, const QXmlStreamReader& reader)
{
    QDomElement e = doc.createElement(reader.qualifiedName().toString());
    const QXmlStreamAttributes attributes = reader.attributes();
    for (const QString& name : ReadAttributes) {
        if (!attributes.hasAttribute(name))
            continue;
        const QStringView value = attributes.value(name);
        e.setAttribute(name, name == QLatin1String("name") ? BoundedName(value) : value.toString());
    }
    return e;
}

// The second pass, over text that passed the first: one preset for each element child of the
// root. Each child's elements down to ReadDepth are built on their own, read and let go before
// the next child's, so the library's text is never held as one tree. Deeper elements, text,
// comments and instructions are not built: QDomDocument's own parser takes time that grows
// with the square of the nesting depth.
void ReadPresets(const QByteArray& text, QList<KXObject*>& presets)
{
    BlockwiseReader blockwise(text);
    QXmlStreamReader& reader = blockwise.Reader();
    QDomDocument doc;
    QDomNode parent;
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth == 2)
                doc = QDomDocument();
            if (depth >= 2 && depth <= ReadDepth) {
                const QDomElement e = NewElement(doc, reader);
                // The document exists only once it has made its first element.
                parent = (depth == 2 ? QDomNode(doc) : parent).appendChild(e);
            }
            break;
        case QXmlStreamReader::EndElement:
            if (depth >= 2 && depth <= ReadDepth)
                parent = parent.parentNode();
            if (depth-- == 2) {
                auto* preset = new KXWBELGroupSetting(nullptr, "New Setting", 0);
                preset->FromXML(doc.documentElement());
                presets.append(preset);
            }
            break;
        default:
            break;
        }
    }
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

bool Read(const QByteArray& text, QList<KXObject*>& presets, Refusal* refusal)
{
    Refusal why;
    QByteArray utf8;
    if (text.size() > MaxFileSize || !InUtf8(text, utf8) || !IsReadableLibrary(utf8, why)) {
        if (refusal)
            *refusal = why;
        return false;
    }
    ReadPresets(utf8, presets);
    return true;
}

} // namespace PresetFile
