# Writes the source that links every compressed front-end file into the program.
# Inputs: LIST (file with one path per line, relative to DIST), DIST, BR_DIR, OUT.
file(STRINGS "${LIST}" paths)
set(decls "")
set(rows "")
set(index 0)
foreach(path IN LISTS paths)
  file(SIZE "${DIST}/${path}" plain_size)
  set(br "${BR_DIR}/${path}.br")
  string(REPLACE "\\" "\\\\" br_escaped "${br}")
  string(REPLACE "\"" "\\\\\"" br_escaped "${br_escaped}")
  string(REPLACE "\\" "\\\\" path_escaped "${path}")
  string(REPLACE "\"" "\\\"" path_escaped "${path_escaped}")
  set(sym "tessarine_embedded_${index}")
  string(APPEND decls
    "__asm__(\".section .rodata\\n.balign 16\\n.globl ${sym}\\n.hidden ${sym}\\n${sym}:\\n"
    ".incbin \\\"${br_escaped}\\\"\\n.globl ${sym}_end\\n.hidden ${sym}_end\\n${sym}_end:\\n.previous\");\n"
    "extern \"C\" const unsigned char ${sym}[], ${sym}_end[];\n")
  string(APPEND rows "    {\"/${path_escaped}\", ${sym}, ${sym}_end, ${plain_size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUT}"
  "// Generated from the front end's build; do not edit.\n"
  "#include \"assets/embedded_files.h\"\n\n"
  "${decls}\n"
  "namespace tessarine {\n\n"
  "std::span<const EmbeddedFile> embeddedFiles() {\n"
  "  static const EmbeddedFile FILES[] = {\n${rows}  };\n"
  "  return FILES;\n}\n\n}  // namespace tessarine\n")
