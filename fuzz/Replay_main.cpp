// Replays a fuzz target's corpus in the ordinary build: every file of the folder is fed once to the
// target's entry, so that each find stays a regression test without the fuzzer. Each input lies in a
// buffer of exactly its size, as the fuzzer gives it, so that a read past its end shows under ASan.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " CORPUS_FOLDER\n";
        return 2;
    }
    std::vector<std::filesystem::path> inputs;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(argv[1], error), end; !error && entry != end;
         entry.increment(error))
        if (entry->is_regular_file())
            inputs.push_back(entry->path());
    if (error || inputs.empty()) {
        // A corpus that is missing or empty would replay nothing and pass unseen.
        std::cerr << argv[1] << ": no corpus to replay" << (error ? ": " + error.message() : "") << '\n';
        return 1;
    }
    std::sort(inputs.begin(), inputs.end());
    for (const auto& path : inputs) {
        std::ifstream in(path, std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (in.bad()) {
            std::cerr << path.string() << ": cannot be read\n";
            return 1;
        }
        std::cout << path.filename().string() << " (" << bytes.size() << " bytes)" << std::endl;
        auto data = std::make_unique<uint8_t[]>(std::max<size_t>(bytes.size(), 1));
        std::memcpy(data.get(), bytes.data(), bytes.size());
        LLVMFuzzerTestOneInput(data.get(), bytes.size());
    }
    std::cout << inputs.size() << " inputs replayed\n";
    return 0;
}
