// lanxitong-ico-pack: packs PNG images into one Windows icon file (.ico), at
// build time, so that the Windows resources carry every size of the icon.
//
//   lanxitong-ico-pack OUTPUT.ico IMAGE.png...
//
// The ICO container is a 6-byte header, one 16-byte entry per image (its
// width and height, 0 meaning 256; 32 bits per pixel; the image's length and
// offset, little-endian) and the images' bytes. Windows reads PNG images in
// it since Vista. Each input must be a PNG of at most 256 x 256 pixels.
// Exit status 0, or 1 with one line on standard error (and no output file).
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Image {
  std::string path;
  std::vector<unsigned char> bytes;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

std::uint32_t BigEndian32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

void PutLittle16(std::vector<unsigned char>& out, std::uint32_t value) {
  out.push_back(static_cast<unsigned char>(value & 0xff));
  out.push_back(static_cast<unsigned char>((value >> 8) & 0xff));
}

void PutLittle32(std::vector<unsigned char>& out, std::uint32_t value) {
  PutLittle16(out, value & 0xffff);
  PutLittle16(out, value >> 16);
}

// Reads a PNG and its size from its IHDR chunk, which the format puts first.
bool ReadPng(Image& image, std::string& error) {
  std::ifstream in(image.path, std::ios::binary);
  if (!in) {
    error = "cannot read " + image.path;
    return false;
  }
  image.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  static constexpr std::array<unsigned char, 16> head = {
      0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  if (image.bytes.size() < 33 || !std::equal(head.begin(), head.end(), image.bytes.begin())) {
    error = image.path + " is not a PNG image";
    return false;
  }
  image.width = BigEndian32(&image.bytes[16]);
  image.height = BigEndian32(&image.bytes[20]);
  if (image.width < 1 || image.width > 256 || image.height < 1 || image.height > 256) {
    error = image.path + ": an icon image is 1 to 256 pixels wide and high";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 3 || argc - 2 > 0xffff) {
    std::fprintf(stderr, "usage: lanxitong-ico-pack OUTPUT.ico IMAGE.png...\n");
    return 1;
  }
  std::vector<Image> images(static_cast<std::size_t>(argc - 2));
  std::string error;
  for (std::size_t i = 0; i < images.size(); ++i) {
    images[i].path = argv[i + 2];
    if (!ReadPng(images[i], error)) {
      std::fprintf(stderr, "lanxitong-ico-pack: %s\n", error.c_str());
      return 1;
    }
  }

  std::vector<unsigned char> out;
  PutLittle16(out, 0);  // reserved
  PutLittle16(out, 1);  // type: icon
  PutLittle16(out, static_cast<std::uint32_t>(images.size()));
  std::uint64_t offset = 6 + 16 * images.size();
  for (const Image& image : images) {
    out.push_back(static_cast<unsigned char>(image.width & 0xff));  // 256 is written as 0
    out.push_back(static_cast<unsigned char>(image.height & 0xff));
    out.push_back(0);      // colours in a palette: none
    out.push_back(0);      // reserved
    PutLittle16(out, 1);   // colour planes
    PutLittle16(out, 32);  // bits per pixel
    PutLittle32(out, static_cast<std::uint32_t>(image.bytes.size()));
    PutLittle32(out, static_cast<std::uint32_t>(offset));
    offset += image.bytes.size();
    if (offset > 0xffffffffu) {
      std::fprintf(stderr, "lanxitong-ico-pack: the images are too large for one icon file\n");
      return 1;
    }
  }
  for (const Image& image : images) out.insert(out.end(), image.bytes.begin(), image.bytes.end());

  const std::string output = argv[1];
  std::ofstream file(output, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  file.close();
  if (!file) {
    std::remove(output.c_str());
    std::fprintf(stderr, "lanxitong-ico-pack: cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}
