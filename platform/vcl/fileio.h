#pragma once
// Whole-file reads and replacing writes for the picture classes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The bytes of a file. EFOpenError when it cannot be opened or read,
// EInvalidGraphic when it is larger than 'limit' bytes.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path, std::size_t limit);

// Writes the bytes to a temporary file in the target's folder and renames it
// over the target once complete; on any failure the temporary file is
// removed, the target is untouched and EFCreateError (cannot create) or
// EWriteError (write or rename failed) is thrown.
void WriteFileReplacing(const std::string& path, const std::uint8_t* data, std::size_t size);

// The same with the file's bytes given as pieces written in order, so a
// caller can write a header and a picture's rows without copying them into
// one buffer first.
struct TFilePiece {
  const void* Data;
  std::size_t Size;
};
void WriteFileReplacing(const std::string& path, const TFilePiece* pieces, std::size_t count);
