// tools/detect: the `visagrid detect IMAGE [--size WxH] [--json]` command.
//
// Loads a picture (PNG, JPEG, BMP, TGA, GIF through stb_image), scales it the
// way the plug-in's capture would (the largest size keeping the aspect whose
// pixel count fits W x H, default 640 x 360 = the "Crowd (640)" budget;
// bilinear, one sample per output pixel as the GPU draw), converts it to BGR
// top row first and calls facedetect_cnn as the detection worker does. Prints
// one line per face, or with --json one object:
//   {"width":..,"height":..,"ms":..,"faces":[{"score":..,"x":..,"y":..,
//    "w":..,"h":..,"landmarks":[[x,y] x 5]}]}
// in pixels of the scaled frame. "ms" is the time of a steady-state call
// (the second of two identical calls; the first builds the per-thread
// buffers). argv[0] is "detect". Returns 0, 1 when the picture cannot be
// read or detection fails, 2 on a usage error.
#pragma once

int RunDetectCommand(int argc, char** argv);
