#include "platform/pelorin/Project_file.h"

#include "platform/pelorin/Model_loader.h"
#include "platform/win/Atomic_write.h"

#include <zip.h>

#include <filesystem>
#include <map>

namespace pelorin {

namespace {

// Entries larger than this are no plug-in data; the limit keeps a forged archive from exhausting memory.
constexpr zip_uint64_t MaxEntrySize = 512ull << 20;

std::string zipError(int code) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    std::string text = zip_error_strerror(&e);
    zip_error_fini(&e);
    return text;
}

} // namespace

bool safeEntryName(std::u16string_view name) {
    if (name.empty() || name.size() > 1024 || name.front() == u'/')
        return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find(u'/', start);
        if (end == std::u16string_view::npos)
            end = name.size();
        std::u16string_view segment = name.substr(start, end - start);
        if (segment.empty() || segment == u"." || segment == u"..")
            return false;
        for (char16_t c : segment)
            if (c < 0x20 || c == u'\\' || c == u':' || c == 0x7F)
                return false;
        start = end + 1;
    }
    return true;
}

bool saveProject(Host& host, const std::string& path, std::string& error) {
    if (host.model.sourcePath.empty()) {
        error = path + ": no model is loaded";
        return false;
    }
    host.fire("on_save_plx");
    // The buffers must live until the archive is closed.
    std::map<std::string, std::string> contents;
    contents[win::toUtf8(ModelEntry)] = win::toUtf8(host.model.sourcePath);
    for (auto& [name, data] : host.projectEntries)
        if (safeEntryName(name) && name != ModelEntry)
            contents[win::toUtf8(name)] = data;
    std::filesystem::path target = std::filesystem::absolute(path);
    auto writeArchive = [&contents](const std::filesystem::path& temporary, std::string& why) {
        int code = 0;
        zip_t* archive = zip_open(temporary.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        if (!archive) {
            why = zipError(code);
            return false;
        }
        for (auto& [name, data] : contents) {
            zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
            if (!source ||
                zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
                zip_source_free(source);
                why = zip_strerror(archive);
                zip_discard(archive);
                return false;
            }
        }
        if (zip_close(archive) != 0) {
            why = zip_strerror(archive);
            zip_discard(archive);
            return false;
        }
        return true;
    };
    std::string why;
    if (!win::replaceFile(target, writeArchive, why)) {
        error = path + ": cannot write: " + why;
        return false;
    }
    host.model.path = win::fromUtf8(target.string());
    host.projectNeedsSave = false;
    return true;
}

bool openProject(Host& host, const std::string& path, std::string& error,
                 std::vector<std::string>& warnings) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!archive) {
        error = path + ": not a project file: " + zipError(code);
        return false;
    }
    std::map<std::u16string, std::string> entries;
    zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(archive, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        std::u16string name = raw ? win::fromUtf8(raw) : u"";
        if (!name.empty() && name.back() == u'/')
            continue; // a folder
        if (!safeEntryName(name)) {
            warnings.push_back(path + ": entry '" + (raw ? raw : "") + "' is not a safe name; skipped");
            continue;
        }
        zip_stat_t stat;
        zip_file_t* file = zip_stat_index(archive, zip_uint64_t(i), 0, &stat) == 0
                               ? zip_fopen_index(archive, zip_uint64_t(i), 0)
                               : nullptr;
        std::string data;
        bool ok = file != nullptr;
        char buffer[65536];
        zip_int64_t n = 0;
        while (ok && (n = zip_fread(file, buffer, sizeof buffer)) > 0) {
            data.append(buffer, size_t(n));
            ok = data.size() <= MaxEntrySize;
        }
        if (file)
            zip_fclose(file);
        if (!ok || n < 0) {
            error = path + ": entry '" + (raw ? raw : "") + "' cannot be read";
            zip_discard(archive);
            return false;
        }
        entries[name] = std::move(data);
    }
    zip_discard(archive);

    auto model = entries.find(std::u16string(ModelEntry));
    if (model == entries.end()) {
        error = path + ": the project file names no model";
        return false;
    }
    std::filesystem::path modelPath = model->second;
    if (!std::filesystem::exists(modelPath))
        modelPath = std::filesystem::absolute(path).parent_path() / modelPath.filename();
    entries.erase(model);
    std::u16string projectPath = win::fromUtf8(std::filesystem::absolute(path).string());
    return loadModelFile(host, modelPath.string(), error, warnings, [&](Host& h) {
        h.model.path = projectPath;
        h.projectEntries = std::move(entries);
    });
}

} // namespace pelorin
