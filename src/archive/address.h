#pragma once
// A server's address as the user typed it may hold a password, well-formed or not. Every
// message that could repeat a part of the address goes through here first.

#include <QString>

namespace vilt::archive {

// The text with whatever the address holds as a password (in the user part, as a
// `password=` parameter; as typed and percent-decoded) put out of sight as "***".
QString withoutPassword(const QString& text, const QString& address);

}  // namespace vilt::archive
