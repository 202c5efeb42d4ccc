#include "platform/pelorin/Model_loader.h"

#include "platform/pelorin/ifc/Ifc_geometry.h"
#include "platform/pelorin/ifc/Ifc_reader.h"
#include "platform/pelorin/step/Step_reader.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <new>

namespace pelorin {

namespace {

std::string located(const std::string& path, const step::Problem& p) {
    return path + ":" + std::to_string(p.line) + ": " + p.message;
}

// The shapes of a loaded file, read from it when a picture first needs them: the file stays open (but
// not in memory) until then, and is read again as it was loaded. The reading's damage and a file written to
// since the load are warned of on the standard error; the view then shows no shapes rather than another
// file's.
Shapes deferredShapes(std::shared_ptr<const step::OpenedFile> opened, ifc::Schema schema,
                      std::vector<std::string> known) {
    std::sort(known.begin(), known.end());
    return Shapes::deferred([opened, schema, known]() -> std::shared_ptr<const ModelGeometry> {
        const std::string& path = opened->path();
        auto warn = [](const std::string& message) {
            std::cerr << "warning: " << message << "\n";
        };
        auto changed = [&] {
            warn(path + ": the file changed on disk after it was loaded; load it again to see its shapes");
            return nullptr;
        };
        if (!opened->unchanged())
            return changed();
        try {
            // Read as the load read it, so that every instance is what the mapping saw.
            step::File file;
            if (!file.read(*opened, step::Parsing::OnDemand, mappingReads))
                return changed();
            std::vector<std::string> past;
            std::shared_ptr<const ModelGeometry> shapes = readGeometry(file, schema, 1, &past);
            if (file.changed() || !opened->unchanged())
                return changed();
            for (const std::string& w : past)
                warn(path + ": " + w);
            // The damage that only the shapes came upon: the load warned of the rest.
            for (const step::Problem& p : file.problems())
                if (std::string w = located(path, p); !std::binary_search(known.begin(), known.end(), w))
                    warn(w);
            return shapes;
        } catch (const std::bad_alloc&) {
            warn(path + ": the model's shapes need more memory than is available");
        } catch (const std::exception& e) {
            warn(path + ": " + e.what());
        }
        return nullptr;
    });
}

} // namespace

std::string unreadableFile(const std::string& path) {
    // The name is kept whole (as the model's path), so its folders count as well as the file's own name.
    std::error_code ec;
    if (!win::isUtf8(std::filesystem::absolute(path, ec).string()))
        return path + ": the file name is not valid UTF-8; rename the file or its folder";
    std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (ec)
        return path + ": cannot open: " + ec.message();
    if (status.type() == std::filesystem::file_type::directory)
        return path + ": is a folder, not a file";
    if (status.type() != std::filesystem::file_type::regular)
        return path + ": is no regular file (a device, a pipe or a socket) and is not read";
    return {};
}

bool loadModelFile(Host& host, const std::string& path, std::string& error,
                   std::vector<std::string>& warnings, const std::function<void(Host&)>& beforeLoadEvent) {
    // The file is read whole before the model is touched, so that a file that cannot be read loses nothing.
    // What the model is made of is parsed while the file is indexed; geometry, most of a file, waits until
    // a picture first needs the shapes: the file is then mapped again, unless it changed meanwhile.
    if (error = unreadableFile(path); !error.empty())
        return false;
    auto opened = std::make_shared<const step::OpenedFile>(path);
    step::File file;
    if (!file.read(*opened, step::Parsing::OnDemand, mappingReads)) {
        const step::Problem& p = file.problems().front();
        error = p.line ? located(path, p) : path + ": " + p.message;
        return false;
    }
    if (std::string schema = unsupportedSchema(file); !schema.empty()) {
        error = located(path, {file.schemaLine(), schema});
        return false;
    }
    std::vector<step::Problem> problems;
    std::filesystem::path absolute = std::filesystem::absolute(path);
    Model loaded;
    try {
        mapIfc(file, 1, win::fromUtf8(absolute.filename().string()), loaded, problems);
    } catch (const std::bad_alloc&) {
        error = path + ": the model needs more memory than is available";
        return false;
    } catch (const std::exception& e) {
        error = path + ": " + e.what();
        return false;
    }
    if (file.changed()) {
        error = path + ": the file was shortened while it was read; the model is left as it was";
        return false;
    }
    // The reader's problems include the damage that the mapping came upon while it read.
    size_t before = warnings.size();
    for (const step::Problem& p : file.problems())
        warnings.push_back(located(path, p));
    for (const step::Problem& p : problems)
        warnings.push_back(located(path, p));
    loaded.path = loaded.sourcePath = win::fromUtf8(absolute.string());
    loaded.fileTimeStamp = step::decodeStepString(file.headerTimeStamp());
    loaded.geometry =
        deferredShapes(std::move(opened), loaded.schema,
                       std::vector<std::string>(warnings.begin() + ptrdiff_t(before), warnings.end()));
    if (host.modelOpen())
        host.fire("on_model_clear");
    host.model = std::move(loaded);
    host.projectEntries.clear();
    host.packedEntries.reset();
    host.measureKind = 0;
    host.measureEntries.clear();
    host.currentProduct = 0;
    if (beforeLoadEvent)
        beforeLoadEvent(host);
    host.fireModelLoaded();
    return true;
}

bool loadModelFile(Host& host, const std::string& path, std::string& error) {
    std::vector<std::string> warnings;
    bool loaded = loadModelFile(host, path, error, warnings);
    for (const std::string& w : warnings)
        std::cerr << "warning: " << w << "\n";
    return loaded;
}

} // namespace pelorin
