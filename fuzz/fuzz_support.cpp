// What the fuzz targets share.
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

#include <unistd.h>
#include <zip.h>

#include "engine/package/errors.h"

// Gives the fuzz targets their inputs and their verdict, and libFuzzer a mutator that works inside
// the package. The mutator unpacks the ZIP, lets libFuzzer's own mutation change one entry, and
// packs the result; when a step fails or the result is too large, it mutates the raw bytes
// instead. The helpers for targets turn bytes into a package, keep the example documents and
// scratch folder for the whole process, and turn unexpected exceptions into crashes.
extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

namespace fuzz {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// The entries of a ZIP archive held in memory; false when libzip cannot read it whole.
bool unpack(std::string_view bytes, Entries& entries) {
    zip_error_t error;
    zip_error_init(&error);
    // The source borrows the bytes without copying them, so they must stay in place until the
    // archive is discarded.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t* archive = source != nullptr ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    if (archive == nullptr) {
        // An archive that opens takes over the source; one that fails to open leaves it to be
        // freed here.
        if (source != nullptr) zip_source_free(source);
        return false;
    }
    bool whole = true;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count && whole; ++i) {
        zip_stat_t stat;
        // The declared size is checked before memory is reserved for it: an entry of exactly 64
        // MiB still passes, one byte more rejects the archive.
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0 || stat.size > (64u << 20)) {
            whole = false;
            break;
        }
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        if (file == nullptr) {
            whole = false;
            break;
        }
        std::string content(static_cast<std::size_t>(stat.size), '\0');
        // A short read or an error makes the archive count as not whole. The entry is still
        // appended, so the list means something only when the result is true.
        whole = zip_fread(file, content.data(), content.size()) == static_cast<zip_int64_t>(content.size());
        zip_fclose(file);
        entries.emplace_back(stat.name, std::move(content));
    }
    zip_discard(archive);
    return whole;
}

// A ZIP archive of the entries, each deflated quickly.
bool pack(const Entries& entries, std::string& out) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (buffer == nullptr) return false;
    // The archive releases its reference when it is closed or discarded; this extra one keeps the
    // buffer alive so that the finished bytes can be read back.
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    bool made = archive != nullptr;
    for (std::size_t i = 0; made && i < entries.size(); ++i) {
        // The content is borrowed too, and is read only when the archive is closed, so the entries
        // must stay unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, entries[i].second.data(), entries[i].second.size(), 0);
        const zip_int64_t index = source != nullptr ? zip_file_add(archive, entries[i].first.c_str(), source, 0) : -1;
        if (index < 0) {
            if (source != nullptr) zip_source_free(source);
            made = false;
        } else {
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
        }
    }
    // A failed close leaves the archive open, so it needs a discard as well; after an earlier
    // failure the close is skipped.
    if (archive != nullptr && (!made || zip_close(archive) != 0)) {
        zip_discard(archive);
        made = false;
    }
    if (made && zip_source_open(buffer) == 0) {
        zip_source_seek(buffer, 0, SEEK_END);
        const zip_int64_t size = zip_source_tell(buffer);
        zip_source_seek(buffer, 0, SEEK_SET);
        // A negative position, which signals an error, becomes an empty string here, and the next
        // line then reports the failure.
        out.assign(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
        made = size >= 0 && zip_source_read(buffer, out.data(), out.size()) == size;
        zip_source_close(buffer);
    } else {
        made = false;
    }
    zip_source_free(buffer);
    return made;
}

}  // namespace

engine::Package package_of(const std::uint8_t* data, std::size_t size) {
    return engine::Package::from_bytes(std::string(reinterpret_cast<const char*>(data), size), "fuzzed.docx");
}

const engine::Package& example_rider() {
    static const engine::Package rider = engine::Package::open(std::filesystem::path(CORVALEN_SOURCE_DIR) / "examples" / "rider.docx");
    return rider;
}

const engine::Package& example_main() {
    static const engine::Package main = engine::Package::open(std::filesystem::path(CORVALEN_SOURCE_DIR) / "examples" / "main.docx");
    return main;
}

const std::filesystem::path& scratch() {
    static const std::filesystem::path folder = [] {
        // The process id keeps fuzzers running side by side from overwriting each other's outputs.
        std::filesystem::path made = std::filesystem::temp_directory_path() / ("corvalen-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(made);
        return made;
    }();
    return folder;
}

// Refusals are caught first and swallowed, so the input counts as handled. Any other standard
// exception is printed and aborts, which libFuzzer records as a crash.
void expect_only_refusals(const std::function<void()>& step) {
    try {
        step();
    } catch (const engine::Error&) {
        // A refusal with its sentence: the expected end for a damaged or hostile document.
    } catch (const std::exception& error) {
        std::fprintf(stderr, "escaped without a sentence of the engine's own: %s\n", error.what());
        std::abort();
    }
}

}  // namespace fuzz

// Most mutations change one entry of the package (its XML mostly) and pack it again, so that they
// reach the parsing and the transfer instead of dying at the ZIP's checksums; some change the ZIP
// bytes themselves.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size,
                                               unsigned int seed) {
    // All choices made here come from the given seed, so the same seed and input repeat them.
    std::minstd_rand random(seed);
    fuzz::Entries entries;
    // About one call in eight goes straight to the raw bytes; so does an archive that is
    // unreadable or has no entries.
    if (random() % 8 == 0 || !fuzz::unpack(std::string_view(reinterpret_cast<const char*>(data), size), entries) ||
        entries.empty())
        return LLVMFuzzerMutate(data, size, max_size);
    std::vector<std::size_t> xml;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].first.ends_with(".xml") || entries[i].first.ends_with(".rels")) xml.push_back(i);
    // Seven times in eight the choice falls on an XML part if there is one, otherwise on any
    // entry. With six XML parts among ten entries, the other four together are chosen about 5% of
    // the time.
    const std::size_t chosen = !xml.empty() && random() % 8 != 0 ? xml[random() % xml.size()] : random() % entries.size();
    std::string& content = entries[chosen].second;
    const std::size_t room = content.size() + 4096;
    const std::size_t length = content.size();
    // The string grows first so that the mutation has 4096 spare bytes to write into, then shrinks
    // to the length returned: 1000 bytes get room for 5096, and a result of 1010 is cut to 1010.
    content.resize(room);
    content.resize(LLVMFuzzerMutate(reinterpret_cast<std::uint8_t*>(content.data()), length, room));
    std::string packed;
    // The input has not been written to yet, so the fallback still starts from the original bytes.
    if (!fuzz::pack(entries, packed) || packed.size() > max_size) return LLVMFuzzerMutate(data, size, max_size);
    std::copy(packed.begin(), packed.end(), data);
    return packed.size();
}
