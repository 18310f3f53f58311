#include "archive/default_place.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryFile>

#include "archive/archive.h"

namespace vilt::archive {

namespace {

// Tried, not read from the folder's permissions: on Windows they do not say what this user
// may do under Program Files, and a superuser may write where the bits say no.
bool canCreateFileIn(const QString& folder) {
    if (!QFileInfo(folder).isDir()) return false;
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral("vilt-probe-XXXXXX")));
    return probe.open();
}

}  // namespace

QString archivePlace(const QString& folder, const QString& documents) {
    if (canCreateFileIn(folder))
        return folder == QStringLiteral(".") ? kDefaultFile : QDir(folder).filePath(kDefaultFile);
    return QDir(documents).filePath(kDefaultFile);
}

QString defaultArchivePath() {
    return archivePlace(QStringLiteral("."),
                        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

}  // namespace vilt::archive
