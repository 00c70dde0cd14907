# Compiles a file into the module as read-only bytes, through the assembler's
# .incbin: fast for megabyte-sized fonts and weights, and the bytes are
# followed by one NUL so that text files read as C strings.
#
#   ov_embed(<target> <symbol> <file>)
# declares in C++:  extern "C" const unsigned char <symbol>[], <symbol>_end[];
# (size = <symbol>_end - <symbol>; the NUL is not counted).
function(ov_embed target symbol file)
  get_filename_component(abs "${file}" ABSOLUTE)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/embed/${symbol}.cpp")
  string(CONCAT content "// Generated: the bytes of ${abs}\n"
"#if defined(_WIN32)\n#define OV_RODATA \".section .rdata,\\\"dr\\\"\\n\"\n#define OV_HIDE(s) \"\"\n"
"#else\n#define OV_RODATA \".section .rodata\\n\"\n#define OV_HIDE(s) \".hidden \" s \"\\n\"\n#endif\n"
"__asm__(OV_RODATA \".balign 16\\n.globl ${symbol}\\n\" OV_HIDE(\"${symbol}\") \"${symbol}:\\n\"\n"
"        \".incbin \\\"${abs}\\\"\\n.globl ${symbol}_end\\n\" OV_HIDE(\"${symbol}_end\") \"${symbol}_end:\\n.byte 0\\n.text\\n\");\n")
  file(CONFIGURE OUTPUT "${out}" CONTENT "${content}" @ONLY)
  target_sources(${target} PRIVATE "${out}")
  set_source_files_properties("${out}" PROPERTIES OBJECT_DEPENDS "${abs}")
endfunction()
