#pragma once

#include <QByteArray>
#include <QString>

// The preset file as the document reads and replaces it. Only a regular file, or a link that
// leads to one, is ever read or replaced: opening a named pipe would wait for a writer that
// never comes, and a save onto a device would put a plain file in place of the device node.
namespace RegularFile {

enum class ReadStatus {
    Read,       // a regular file of at most maxSize bytes; its bytes are in the result
    Missing,    // nothing there, or a link that leads nowhere
    NotRegular, // a folder, a pipe, a device: anything but a regular file
    TooLarge,   // a regular file of more than maxSize bytes
    Changed,    // a regular file that grew or shrank while it was read
    Failed      // the system refused to look at, open or read it
};

// Reads the file at path, following links, without ever waiting on it. When it fails, error
// (if given) receives the system's error number, or 0 where the system reported none.
ReadStatus Read(const QString& path, qint64 maxSize, QByteArray& bytes, int* error = nullptr);

// The file that a save of path writes: path itself, or where its chain of links ends (which
// need not exist yet), so that the links stay links. Empty when the chain loops.
QString LinkTarget(const QString& path);

// Writes all of text at the descriptor's position. A write that falls short is tried again for
// the rest, which then fails with the system's reason (a full disk, a file-size limit) instead
// of a bare short count. Returns 0, or the system's error number.
int WriteAll(int fd, const QByteArray& text);

// Writes text over the regular file at path, for when no new file can be made beside it.
// Before the first byte is overwritten, the disk's room for the whole text is reserved without
// changing the file's size, and the text is checked against the file-size limit, so that a full
// disk or the limit fails the save with the file as it was; only then is the text written and
// the file cut to its length. This is not atomic: a crash while the text goes out leaves the
// file partly new, which the save through a new file beside it never does. On a file system
// that cannot reserve beyond a file's end, the reservation grows the file first, and cuts it
// back to its old length when the disk fills up on the way.
// Returns 0, or the system's error number (ENOENT when the file is missing).
int WriteInPlace(const QString& path, const QByteArray& text);

// True when nothing is at path or it is a regular file; a link counts as neither.
bool IsRegularOrMissing(const QString& path);

// 0 when this process may write the file at path, or the system's reason why not: EACCES for
// the file's permissions, EROFS for a file system mounted read-only.
int WriteAccess(const QString& path);

// True when this process may add a file to the folder that holds path.
bool FolderTakesNewFiles(const QString& path);

// The copies kept of a file take the names path + ".bak", then path + ".bak.1", ".bak.2" and so
// on, each name once, so that no copy ever replaces another. More than anyone keeps, and few
// enough that a look for a free name is quick.
constexpr int MaxCopies = 100;

// The name of copy number 0 to MaxCopies - 1 of the file at path.
QString CopyName(const QString& path, int number);

// The first copy name of path that nothing is at now; empty when every one is taken.
QString FreeCopyName(const QString& path);

// Copies the regular file source byte for byte to the first copy name of path that nothing is
// at, with source's permissions, and waits until the copy is on the disk. A name is taken by
// creating the copy there, never by looking first, so neither a copy made before nor a file
// that appears meanwhile is replaced, and a link at a name is never followed. name receives the
// copy's name, or the name it failed at. Returns 0, EEXIST when every name is taken, or the
// system's error number, the copy that failed part-way removed.
int KeepCopy(const QString& source, const QString& path, QString& name);

} // namespace RegularFile
