#pragma once

// The 22 parameter IDs of the parameter tree, in host order. Everything that addresses a
// parameter uses these constants, so a misspelt ID fails to compile. Their ranges, defaults
// and version hints are in ParameterTable.h.
//
// Names that saved states and hosts hold on to, and that therefore never change:
// - these IDs and their version hints: hosts automate and states store parameters by them;
// - "VX03", the parameter tree's state type and the saved state's root tag (PluginProcessor.cpp,
//   ProcessorState.cpp), and "VC2!", the magic that opens a saved chunk (StateChunk.cpp);
// - the plug-in codes "QuOr" (maker) and "TkQn" (plug-in) and the product and bundle name
//   QuorCorvanel (CMakeLists.txt): hosts find the plug-in, and its states, by them.
// The code names inside are free to change: vx03 (the processor: stage, parameters, presets,
// state; vx03::ids these IDs, vx03::simd and vx03::fastmath the stage's arithmetic), vx03ui
// (fonts, drawing, widgets, look), zv (the editor's key and logo components), quor (the undo
// history) and quordiag (the start-up trace).
namespace vx03::ids
{
    inline constexpr const char* input       = "input";
    inline constexpr const char* threshold   = "threshold";
    inline constexpr const char* weight      = "weight";
    inline constexpr const char* output      = "output";
    inline constexpr const char* attack      = "attack";
    inline constexpr const char* release     = "release";
    inline constexpr const char* ratio       = "ratio";
    inline constexpr const char* mix         = "mix";
    inline constexpr const char* sidechain   = "sidechain";
    inline constexpr const char* compress    = "compress";
    inline constexpr const char* colour      = "colour";
    inline constexpr const char* gainMode    = "gainMode";
    inline constexpr const char* bypass      = "bypass";
    inline constexpr const char* mode        = "mode";
    inline constexpr const char* upThreshold = "upThreshold";
    inline constexpr const char* upFloor     = "upFloor";
    inline constexpr const char* upRange     = "upRange";
    inline constexpr const char* upRatio     = "upRatio";
    inline constexpr const char* upFocus     = "upFocus";
    inline constexpr const char* upRelease   = "upRelease";
    inline constexpr const char* upHpf       = "upHpf";
    inline constexpr const char* upMix       = "upMix";

    inline constexpr int numParameters = 22;
} // namespace vx03::ids
