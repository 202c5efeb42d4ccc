#include "platform/pelorin/Project_file.h"

#include "platform/pelorin/Model_loader.h"
#include "platform/win/Atomic_write.h"

#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace pelorin {

namespace {

// The entries of a project together unpack to no more than this: they are plug-in data, and the limit keeps
// a forged archive (many entries, each of a plausible size) from exhausting memory.
constexpr zip_uint64_t MaxProjectSize = 512ull << 20;

std::string zipError(int code) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    std::string text = zip_error_strerror(&e);
    zip_error_fini(&e);
    return text;
}

// One change a line: object, kind, number, set, name, text, unit, separated by tabs; a tab, line break or
// backslash inside a text is written as \t, \n or \\.
std::string escaped(std::string_view text) {
    std::string out;
    for (char c : text)
        out += c == '\t' ? "\\t" : c == '\n' ? "\\n" : c == '\\' ? "\\\\" : std::string(1, c);
    return out;
}

std::string unescaped(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            char next = text[++i];
            out += next == 't' ? '\t' : next == 'n' ? '\n' : next;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Each changed property once, where it first came, with the value the model holds: replayed, the model
// ends as it is now.
std::string writeChanges(const ChangeList& changes) {
    std::string out;
    char number[32];
    for (const PropertyChange& c : changes) {
        std::snprintf(number, sizeof number, "%.17g", c.number);
        out += std::to_string(c.object) + "\t" + std::to_string(c.kind) + "\t" + number + "\t" +
               escaped(win::toUtf8(c.setName)) + "\t" + escaped(win::toUtf8(c.name)) + "\t" +
               escaped(win::toUtf8(c.text)) + "\t" + escaped(c.unit) + "\n";
    }
    return out;
}

// Of the lines that do not read, this many are named in a warning each; the rest are counted in one.
constexpr size_t NamedBadLines = 10;

// Replays the changes on the model; a line that does not read is passed over with a warning.
void replayChanges(Model& model, const std::string& text, const std::string& path,
                   std::vector<std::string>& warnings) {
    size_t start = 0, line = 0, badLines = 0;
    std::vector<PropertyChange> replayed;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string_view row(text.data() + start, end - start);
        start = end + 1;
        ++line;
        std::vector<std::string_view> fields;
        for (size_t from = 0;;) {
            size_t tab = row.find('\t', from);
            fields.push_back(row.substr(from, tab == std::string_view::npos ? row.npos : tab - from));
            if (tab == std::string_view::npos)
                break;
            from = tab + 1;
        }
        PropertyChange c;
        bool ok = fields.size() == 7;
        if (ok) {
            auto [o, oe] = std::from_chars(fields[0].data(), fields[0].data() + fields[0].size(), c.object);
            auto [k, ke] = std::from_chars(fields[1].data(), fields[1].data() + fields[1].size(), c.kind);
            std::string number(fields[2]);
            char* numberEnd = nullptr;
            c.number = std::strtod(number.c_str(), &numberEnd);
            std::string set = unescaped(fields[3]), name = unescaped(fields[4]), value = unescaped(fields[5]);
            ok = oe == std::errc() && o == fields[0].data() + fields[0].size() && ke == std::errc() &&
                 k == fields[1].data() + fields[1].size() && !number.empty() && *numberEnd == '\0' &&
                 win::isUtf8(set) && win::isUtf8(name) && win::isUtf8(value) && model.find(c.object);
            if (ok) {
                // The model's own texts, as the changes a plug-in makes.
                TextPool& pool = model.texts();
                c.setName = pool.wide(win::fromUtf8(set));
                c.name = pool.wide(win::fromUtf8(name));
                c.text = pool.wide(win::fromUtf8(value));
                const char* unit = pool.narrow(unescaped(fields[6]));
                c.unit = unit ? unit : "";
            }
        }
        if (!ok) {
            if (++badLines <= NamedBadLines)
                warnings.push_back(path + ": " + win::toUtf8(PropertiesEntry) + ":" + std::to_string(line) +
                                   ": not a property of the model; skipped");
            continue;
        }
        replayed.push_back(c);
    }
    if (badLines > NamedBadLines)
        warnings.push_back(path + ": " + win::toUtf8(PropertiesEntry) + ": " +
                           std::to_string(badLines - NamedBadLines) +
                           " more lines are not properties of the model; skipped");
    model.setProperties(replayed, true);
}

// The archive of the model's path and the plug-ins' entries, as bytes.
bool packProject(const Host& host, std::string& bytes, std::string& error) {
    zip_error_t code;
    zip_error_init(&code);
    zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &code);
    zip_t* archive = memory ? zip_open_from_source(memory, ZIP_TRUNCATE, &code) : nullptr;
    if (!archive) {
        error = zip_error_strerror(&code);
        zip_error_fini(&code);
        zip_source_free(memory);
        return false;
    }
    zip_source_keep(memory); // kept past the archive's close, to be read back
    // The buffers must live until the archive is closed.
    std::map<std::string, std::string> contents;
    contents[win::toUtf8(ModelEntry)] = win::toUtf8(host.model.sourcePath);
    if (!host.model.changedProperties.empty())
        contents[win::toUtf8(PropertiesEntry)] = writeChanges(host.model.changedProperties);
    for (auto& [name, data] : host.projectEntries)
        if (safeEntryName(name) && name != ModelEntry && name != PropertiesEntry)
            contents[win::toUtf8(name)] = data;
    bool ok = true;
    for (auto& [name, data] : contents) {
        zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
        if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(source);
            ok = false;
            break;
        }
    }
    if (!ok || zip_close(archive) != 0) {
        error = zip_strerror(archive);
        zip_discard(archive);
        zip_source_free(memory);
        return false;
    }
    zip_stat_t stat;
    ok = zip_source_stat(memory, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) && zip_source_open(memory) == 0;
    if (ok) {
        bytes.resize(size_t(stat.size));
        ok = zip_source_read(memory, bytes.data(), stat.size) == zip_int64_t(stat.size);
        zip_source_close(memory);
    }
    if (!ok)
        error = zip_error_strerror(zip_source_error(memory));
    zip_source_free(memory);
    return ok;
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

// The archive is built in memory (the entries are held there already), then written under the one
// temporary name of this project: a save killed midway leaves that file, which the next save replaces.
bool saveProject(Host& host, const std::string& path, std::string& error) {
    if (host.model.sourcePath.empty()) {
        error = path + ": no model is loaded";
        return false;
    }
    std::filesystem::path target = std::filesystem::absolute(path);
    if (!win::isUtf8(target.string())) {
        error = path + ": the file name is not valid UTF-8; choose another name";
        return false;
    }
    // A save is all or nothing: when a plug-in could not write one of its entries, the file and the
    // entries held stay as they were, and the project still needs saving.
    std::map<std::u16string, std::string> entriesBefore = host.projectEntries;
    host.refusedEntries.clear();
    host.fire("on_save_plx");
    std::string archive, why;
    if (!host.refusedEntries.empty()) {
        why = "the plug-in's entry '" + win::toUtf8(host.refusedEntries.front()) + "' could not be written";
        host.refusedEntries.clear();
    }
    // The archive is built in memory (the entries are held there already), so that no writer but the
    // one routine leaves a temporary file.
    if (!why.empty() || !packProject(host, archive, why) || !win::writeWholeFile(target, archive, why)) {
        host.projectEntries = std::move(entriesBefore);
        error = path + ": cannot write: " + why + "; the project file is left as it was";
        return false;
    }
    host.model.path = win::fromUtf8(target.string());
    host.projectNeedsSave = false;
    return true;
}

bool openProject(Host& host, const std::string& path, std::string& error,
                 std::vector<std::string>& warnings) {
    if (error = unreadableFile(path); !error.empty())
        return false;
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!archive) {
        error = path + ": not a project file: " + zipError(code);
        return false;
    }
    std::map<std::u16string, std::string> entries;
    zip_int64_t count = zip_get_num_entries(archive, 0);
    // The declared sizes are summed first, so that a project too large fails before anything is unpacked;
    // the read of each entry may then take no more than it declares.
    zip_uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE))
            total += std::min<zip_uint64_t>(stat.size, MaxProjectSize + 1);
        if (total > MaxProjectSize) {
            error = path + ": the project's entries unpack to more than " +
                    std::to_string(MaxProjectSize >> 20) + " MiB; it is not read";
            zip_discard(archive);
            return false;
        }
    }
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
        bool ok = zip_stat_index(archive, zip_uint64_t(i), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE);
        zip_file_t* file = ok ? zip_fopen_index(archive, zip_uint64_t(i), 0) : nullptr;
        ok = file != nullptr;
        std::string data;
        if (ok)
            data.reserve(size_t(stat.size));
        char buffer[65536];
        zip_int64_t n = 0;
        while (ok && (n = zip_fread(file, buffer, sizeof buffer)) > 0) {
            data.append(buffer, size_t(n));
            ok = data.size() <= stat.size;
        }
        if (file)
            zip_fclose(file);
        if (!ok || n < 0 || data.size() != stat.size) {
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
    std::string changes;
    if (auto found = entries.find(std::u16string(PropertiesEntry)); found != entries.end()) {
        changes = std::move(found->second);
        entries.erase(found);
    }
    std::u16string projectPath = win::fromUtf8(std::filesystem::absolute(path).string());
    return loadModelFile(host, modelPath.string(), error, warnings, [&](Host& h) {
        h.model.path = projectPath;
        h.projectEntries = std::move(entries);
        replayChanges(h.model, changes, path, warnings);
    });
}

} // namespace pelorin
