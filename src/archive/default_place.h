#pragma once
// Where the archive file is kept when none is named: Counter_VILT3.db in the current folder
// (the program's own folder when it is started from its shortcut), or in the user's documents
// folder when the current folder cannot be written (a program installed under Program Files).

#include <QString>

namespace vilt::archive {

// The archive file in `folder` when a file can be created there, else in `documents`. The
// current folder "." gives the bare file name.
QString archivePlace(const QString& folder, const QString& documents);
// archivePlace of the current folder and the user's documents folder.
QString defaultArchivePath();

}  // namespace vilt::archive
