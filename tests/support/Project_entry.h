// The text of one entry of a project file, a zip archive, as the tests read what a save stored.
#pragma once

#include <zip.h>

#include <filesystem>
#include <string>

namespace testing_support {

// "<no archive>" or "<no entry>" when there is none to read.
inline std::string projectEntry(const std::filesystem::path& project, const char* name) {
    int error = 0;
    zip_t* archive = zip_open(project.c_str(), ZIP_RDONLY, &error);
    if (!archive)
        return "<no archive>";
    std::string text = "<no entry>";
    zip_stat_t stat;
    if (zip_stat(archive, name, 0, &stat) == 0) {
        zip_file_t* file = zip_fopen(archive, name, 0);
        text.assign(size_t(stat.size), '\0');
        zip_fread(file, text.data(), stat.size);
        zip_fclose(file);
    }
    zip_close(archive);
    return text;
}

} // namespace testing_support
