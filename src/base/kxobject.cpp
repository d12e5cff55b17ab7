/*
 * Construction, XML round trip and setters of the named, versioned base object. ToXML writes an
 * element tagged with the runtime class name that carries the version and the name. FromXML checks
 * that tag, then reads both back through the setters, so each read emits NameSet and VersionSet.
 */
#include "kxobject.h"

#include "generalexception.h"

KXObject::KXObject(QObject* parent, const char* name, int version)
    : QObject(parent), name(QString::fromUtf8(name)), version(version)
{
    setObjectName(this->name);
}

KXObject::KXObject(QObject* parent, const KXObject& other)
    : QObject(parent), name(other.name), version(other.version)
{
    setObjectName(name);
}

QDomElement KXObject::ToXML(QDomDocument& doc)
{
    QDomElement e = doc.createElement(QString::fromLatin1(metaObject()->className()));
    e.setAttribute(QStringLiteral("version"), QString::number(version));
    e.setAttribute(QStringLiteral("name"), name);
    return e;
}

void KXObject::FromXML(const QDomElement& e)
{
    // metaObject() gives the most derived class, so an element written by one subclass only reads
    // back into that same subclass.
    if (e.tagName() != QLatin1String(metaObject()->className()))
        throw KXGeneralException(QStringLiteral("This document has an invalid measurement structure."),
                                 QString(), QString());
    SetName(e.attribute(QStringLiteral("name")));
    bool ok = false;
    const int readVersion = e.attribute(QStringLiteral("version")).toInt(&ok);
    // A missing or non-numeric version attribute reads as 0.
    SetVersion(ok ? readVersion : 0);
}

QString KXObject::GetName() const
{
    return name;
}

void KXObject::SetName(const QString& name)
{
    this->name = name;
    emit NameSet(name);
}

void KXObject::SetVersion(int version)
{
    this->version = version;
    emit VersionSet(version);
}
