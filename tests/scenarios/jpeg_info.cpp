// Prints WIDTHxHEIGHT of a JPEG file after decoding all of it, or fails with the reason: the
// scenario driver's check that a screenshot is a whole, readable picture.
#include <turbojpeg.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: jpeg_info FILE" << std::endl;
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<unsigned char> bytes;
  if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (bytes.empty()) {
    std::cerr << argv[1] << ": cannot read the file" << std::endl;
    return 1;
  }
  tjhandle tj = tjInitDecompress();
  int w = 0, h = 0, subsampling = 0, colourspace = 0;
  int rc = tjDecompressHeader3(tj, bytes.data(), bytes.size(), &w, &h, &subsampling, &colourspace);
  std::vector<unsigned char> rgb;
  if (rc == 0) {
    rgb.resize(static_cast<size_t>(w) * h * 3);
    rc = tjDecompress2(tj, bytes.data(), bytes.size(), rgb.data(), w, 0, h, TJPF_RGB, 0);
  }
  if (rc != 0) std::cerr << argv[1] << ": not a whole JPEG: " << tjGetErrorStr2(tj) << std::endl;
  tjDestroy(tj);
  if (rc != 0) return 1;
  std::cout << w << "x" << h << std::endl;
  return 0;
}
