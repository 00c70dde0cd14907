// `visagrid encode --input FOLDER --output CLIP [--fps F] [--size WxH]
// [--codec NAME] [--quality Q]` (Linux): a folder of pictures, in name order,
// into a video clip, one picture a frame, with no plug-in in between; how a
// script turns frames it made into footage for `visagrid render`.
#pragma once

namespace visagrid {

int RunEncodeCommand(int argc, char** argv);  // argv[0] is "encode"

}  // namespace visagrid
