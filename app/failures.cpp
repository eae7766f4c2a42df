// Wording failures for the user and logging their details.
#include "app/failures.h"

#include <chrono>
#include <ctime>
#include <fstream>
#include <iostream>
#include <mutex>
#include <system_error>
#include <typeinfo>

#include <cxxabi.h>

#include "app/platform.h"
#include "app/settings.h"
#include "engine/package/errors.h"

namespace app {
namespace {

std::mutex log_mutex;

// The demangled name is a malloc'd buffer that the caller must free, so it is copied into the
// string first. If demangling fails, the raw name is used, and freeing a null pointer does
// nothing.
std::string type_name(const std::type_info& type) {
    int status = 0;
    char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && readable != nullptr ? readable : type.name();
    std::free(readable);
    return name;
}

std::string local_time_stamp() {
    const std::tm parts = local_time(std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()));
    char stamp[32];
    const std::size_t length = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &parts);
    return std::string(stamp, length);
}

}  // namespace

void check_input(const std::filesystem::path& path) {
    std::error_code error;
    // The error_code form does not throw. A path whose status cannot be determined counts as not
    // existing below, so it passes like a missing file.
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) return;
    // Tested before the stream is opened, because some systems let a stream open a folder for
    // reading.
    if (std::filesystem::is_directory(status)) throw NotADocx(path.string() + " is a folder, not a Word document.");
    std::ifstream probe(path, std::ios::binary);
    if (!probe) throw InputDenied(path.string() + " can't be opened for reading.");
}

std::string friendly_error(const std::exception_ptr& failure) {
    try {
        // Rethrowing lets the catch clauses sort the failure by type, and the first match wins.
        // NotADocx, InputDenied and std::system_error all derive from std::exception, so their
        // clauses must stay above that one.
        std::rethrow_exception(failure);
    } catch (const NotADocx&) {
        return NOT_A_DOCX_MESSAGE;
    } catch (const InputDenied&) {
        return INPUT_DENIED_MESSAGE;
    } catch (const engine::PackageError& error) {
        switch (error.kind()) {
            case engine::PackageError::Kind::not_zip:
            case engine::PackageError::Kind::damaged:
                return NOT_A_DOCX_MESSAGE;
            case engine::PackageError::Kind::missing:
                return NOT_FOUND_MESSAGE;
            case engine::PackageError::Kind::unreadable:
            case engine::PackageError::Kind::too_large:
                return error.what();
        }
        // Reached only if the kind is none of the values listed in the switch.
        return error.what();
    } catch (const engine::XmlError&) {
        // A part that does not parse is a damaged package; Word's own Save As mends it.
        return NOT_A_DOCX_MESSAGE;
    } catch (const engine::SaveError& error) {
        return error.what();
    } catch (const engine::Error& error) {
        const std::string message = error.what();
        return message.empty() ? STOPPED_MESSAGE : message;
    } catch (const std::system_error& error) {
        // Only the result and its report are written, so a refusal here is about the output.
        if (error.code() == std::errc::permission_denied || error.code() == std::errc::operation_not_permitted)
            return OUTPUT_DENIED_MESSAGE;
        if (error.code() == std::errc::no_such_file_or_directory) return NOT_FOUND_MESSAGE;
        return std::string("Something went wrong: ") + error.what();
    } catch (const std::exception& error) {
        return std::string("Something went wrong: ") + error.what();
    } catch (...) {
        return "Something went wrong: an unknown failure";
    }
}

std::string failure_details(const std::exception_ptr& failure, const std::string& task) {
    std::string kind = "unknown failure";
    std::string message;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        // typeid on a reference to a polymorphic object gives the type actually thrown, so a
        // derived class is logged under its own name.
        kind = type_name(typeid(error));
        message = error.what();
    } catch (...) {
    }
    // A thrown value that is not a std::exception has no message: an int thrown in the task "scan"
    // gives "Failure in the task scan" and then "unknown failure: ".
    return "Failure in the task " + task + "\n" + kind + ": " + message + "\n";
}

void log_error(const std::string& details) {
    // One lock covers the console and the file, so entries from tasks failing at the same time do
    // not mix.
    const std::lock_guard<std::mutex> lock(log_mutex);
    if (has_error_stream()) {
        std::cerr << details << std::flush;
        if (std::cerr) return;
        // A failed write leaves error flags that would block later output, so they are cleared
        // before this entry goes to the file instead.
        std::cerr.clear();
    }
    append_error_log(data_folder(), details);
}

void append_error_log(const std::filesystem::path& folder, const std::string& details) {
    std::ofstream file(folder / "corvalen_errors.log", std::ios::binary | std::ios::app);
    if (!file) return;
    // Text from failure_details already ends with a line break, so this extra one makes the empty
    // line between entries.
    file << local_time_stamp() << ' ' << details << '\n';
}

}  // namespace app
