#pragma once
// Exceptions of the class library's graphics and file streams. Loading and
// saving pictures report every failure by one of these; what() is a text
// for the operator that names the file and the reason.
#include <stdexcept>
#include <string>

// A file that is not a picture of the expected kind, or is damaged.
class EInvalidGraphic : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// An operation the graphic cannot do (unsupported format, wrong source).
class EInvalidGraphicOperation : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// No memory for a bitmap of the requested size.
class EOutOfResources : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// A file that cannot be opened or read.
class EFOpenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// A file that cannot be created.
class EFCreateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// A write that did not complete; the target file was left as it was.
class EWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
