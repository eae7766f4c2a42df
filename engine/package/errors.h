// The stops of a run: unusable input and a failed save, each worded for the user.
#pragma once

#include <stdexcept>
#include <string>

namespace engine {

// Base of every stop the engine raises on purpose; what() is a sentence the front ends show unchanged.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A package that cannot be read: a missing file, not a ZIP archive, a damaged or oversized entry.
class PackageError : public Error {
public:
    enum class Kind { missing, unreadable, not_zip, damaged, too_large };
    PackageError(Kind kind, const std::string& message) : Error(message), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// An XML part that is not well-formed, or that declares a document type.
class XmlError : public Error {
public:
    using Error::Error;
};

// The result could not be saved; the message tells the user what to do.
class SaveError : public Error {
public:
    using Error::Error;
};

}  // namespace engine
