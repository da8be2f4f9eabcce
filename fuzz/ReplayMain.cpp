// Runs the fuzz target once on each file given, and on each file inside each
// directory given: the seed corpus and the reproducers, without a fuzzing
// engine.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);

int main(int Argc, char** Argv) {
  namespace fs = std::filesystem;
  std::vector<fs::path> Inputs;
  for (int I = 1; I < Argc; ++I) {
    if (fs::is_directory(Argv[I])) {
      for (const fs::directory_entry& Entry : fs::directory_iterator(Argv[I]))
        if (Entry.is_regular_file()) Inputs.push_back(Entry.path());
    } else {
      Inputs.emplace_back(Argv[I]);
    }
  }
  std::sort(Inputs.begin(), Inputs.end());
  for (const fs::path& Input : Inputs) {
    std::ifstream In(Input, std::ios::binary);
    if (!In) {
      std::fprintf(stderr, "cannot read %s\n", Input.c_str());
      return 1;
    }
    std::vector<uint8_t> Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    std::printf("%s\n", Input.c_str());
    std::fflush(stdout);
    LLVMFuzzerTestOneInput(Bytes.data(), Bytes.size());
  }
  std::printf("%zu inputs\n", Inputs.size());
  return Inputs.empty() ? 1 : 0;
}
