# pennon_embed(<target> <symbol> <file> [BROTLI])
# Compiles <file> (relative to the source tree, or absolute) into <target> as
# `extern const std::span<const std::uint8_t> <symbol>` (namespace pennon::embedded), declared in
# the generated header "embedded/<symbol>.h". With BROTLI the bytes are the file compressed by the
# `brotli` tool at quality 11.
function(pennon_embed target symbol file)
    cmake_parse_arguments(PARSE_ARGV 3 EMBED "BROTLI" "" "")
    set(out_dir "${CMAKE_BINARY_DIR}/embedded")
    set(input "${file}")
    if(NOT IS_ABSOLUTE "${input}")
        set(input "${PROJECT_SOURCE_DIR}/${file}")
    endif()
    set(data "${input}")
    if(EMBED_BROTLI)
        find_program(BROTLI_TOOL brotli REQUIRED)
        set(data "${out_dir}/${symbol}.br")
        add_custom_command(OUTPUT "${data}"
            COMMAND ${CMAKE_COMMAND} -E make_directory "${out_dir}"
            COMMAND ${BROTLI_TOOL} -q 11 -f -o "${data}" "${input}"
            DEPENDS "${input}" VERBATIM)
    endif()
    add_custom_command(OUTPUT "${out_dir}/${symbol}.cpp" "${out_dir}/embedded/${symbol}.h"
        COMMAND ${CMAKE_COMMAND} -DSYMBOL=${symbol} -DINPUT=${data} -DOUT_DIR=${out_dir}
                -P "${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake"
        DEPENDS "${data}" "${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake" VERBATIM)
    target_sources(${target} PRIVATE "${out_dir}/${symbol}.cpp")
    target_include_directories(${target} PUBLIC "${out_dir}")
endfunction()
