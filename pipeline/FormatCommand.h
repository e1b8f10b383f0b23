// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace quorandel {

// The folder of a path: everything up to and including its last separator ("/" on Linux; empty when
// there is none).
std::string fileFolderPart(const std::string& fullfilename);
// The name of a path: everything after its last separator (the whole text when there is none).
std::string fileNamePart(const std::string& fullfilename);

// Substitutes "%s" (the full path), "%fp" (its folder) and "%fn" (its name), matched without regard to
// ASCII case, for one file; "%%" becomes a literal "%". Each inserted text is quoted by the platform's rules
// for the place it lands in (on Linux: outside quotes, inside double quotes, inside single quotes), so that
// platform::splitCommandLine gives every name back byte for byte inside the word where its meta-variable
// stood. Inserted text is never scanned again.
std::string formatCommand(const std::string& command, const std::string& fullfilename);

// The run for all files: "%s" becomes one word per file in the given order, "%fp" the folder of the
// last file; "%fn" stays as typed; "%%" becomes "%".
std::string formatBatchCommand(const std::string& command, const std::vector<std::string>& files);

// The words the program receives for formatCommand's and formatBatchCommand's line, made from the
// template in one pass (each meta-variable filled in inside the word where it stands) rather than by
// splitting that line. Throw std::runtime_error for a template with an unmatched quote.
std::vector<std::string> commandWords(const std::string& command, const std::string& fullfilename);
std::vector<std::string> batchCommandWords(const std::string& command, const std::vector<std::string>& files);

} // namespace quorandel
