#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QObject>
#include <QString>

// Base of the named, versioned model objects. The own name is separate from the toolkit
// object name: it changes only through SetName, while the toolkit name stays what the
// constructor was given. Setters store and emit every time, even when nothing changed.
class KXObject : public QObject {
    Q_OBJECT

public:
    KXObject(QObject* parent, const char* name, int version);
    // Copies the own name and the version; connections, children and parent stay behind.
    KXObject(QObject* parent, const KXObject& other);

    virtual QDomElement ToXML(QDomDocument& doc);
    // Raises KXGeneralException when the tag is not this object's class name.
    virtual void FromXML(const QDomElement& e);

    QString GetName() const;

public slots:
    void SetName(const QString& name);
    void SetVersion(int version);

signals:
    void NameSet(const QString& name);
    void VersionSet(int version);

protected:
    QString name;
    int version;
};
