# Turns a file into a C++ byte array at build time.
#
# Included, it defines
#   quorvel_embed_file(TARGET INPUT SYMBOL NAMESPACE)
# which adds to TARGET a generated source defining, in NAMESPACE,
#   extern const unsigned char SYMBOL[];      // the file's bytes
#   extern const std::size_t SYMBOLSize;     // their number
# regenerated whenever the input changes.
#
# Run as a script (cmake -DINPUT=... -DOUTPUT=... -DSYMBOL=... -DNAMESPACE=... -P
# EmbedFile.cmake) it writes that source.

if(CMAKE_SCRIPT_MODE_FILE)
  file(READ "${INPUT}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  if(hex_length EQUAL 0)
    set(bytes "0x00")
    set(size 0)
  else()
    string(REGEX REPLACE "(..)" "0x\\1," bytes "${hex}")
    # Sixteen bytes to a line keeps the generated file readable.
    string(REPEAT "0x..," 16 line_of_bytes)
    string(REGEX REPLACE "(${line_of_bytes})" "\\1\n  " bytes "${bytes}")
    math(EXPR size "${hex_length} / 2")
  endif()
  get_filename_component(input_name "${INPUT}" NAME)
  file(WRITE "${OUTPUT}.tmp"
       "// Generated from ${input_name} by EmbedFile.cmake; do not edit.\n"
       "#include <cstddef>\n\n"
       "namespace ${NAMESPACE} {\n\n"
       "extern const unsigned char ${SYMBOL}[];\n"
       "extern const std::size_t ${SYMBOL}Size;\n"
       "const unsigned char ${SYMBOL}[] = {\n  ${bytes}\n};\n"
       "const std::size_t ${SYMBOL}Size = ${size};\n\n"
       "}  // namespace ${NAMESPACE}\n")
  # Rewriting an unchanged file would rebuild its dependants for nothing.
  file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
  file(REMOVE "${OUTPUT}.tmp")
  return()
endif()

set(QUORVEL_EMBED_FILE_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(quorvel_embed_file target input symbol namespace)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${symbol}.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol}
            -DNAMESPACE=${namespace} -P ${QUORVEL_EMBED_FILE_SCRIPT}
    DEPENDS ${input} ${QUORVEL_EMBED_FILE_SCRIPT}
    COMMENT "Embedding ${input}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
