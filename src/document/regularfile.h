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

} // namespace RegularFile
