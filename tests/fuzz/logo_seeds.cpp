// Writes a small seed corpus for the logo decode fuzzer: one tiny picture
// per format stb_image reads for us (PNG 8/16-bit-free, JPEG, BMP, TGA, GIF).
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string dir = argv[1];
  std::vector<unsigned char> rgba(5 * 3 * 4);
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<unsigned char>(i * 29 + 7);
  bool ok = stbi_write_png((dir + "/seed.png").c_str(), 5, 3, 4, rgba.data(), 5 * 4) &&
            stbi_write_bmp((dir + "/seed.bmp").c_str(), 5, 3, 4, rgba.data()) &&
            stbi_write_tga((dir + "/seed.tga").c_str(), 5, 3, 4, rgba.data()) &&
            stbi_write_jpg((dir + "/seed.jpg").c_str(), 5, 3, 3, rgba.data(), 80);
  static const unsigned char gif[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xff, 0xff, 0xff, 0, 0,
                                      0, '!', 0xf9, 4, 1, 0, 0, 0, 0, ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2,
                                      'D', 1, 0, ';'};
  if (FILE* f = std::fopen((dir + "/seed.gif").c_str(), "wb")) {
    ok = std::fwrite(gif, 1, sizeof gif, f) == sizeof gif && ok;
    std::fclose(f);
  } else {
    ok = false;
  }
  return ok ? 0 : 1;
}
