# pennon_area(<target> <folder or file>... LINKS <libs>...)
# A static library made of every .cpp in the given folders (not recursive) and of the given files.
# All of src/ is on the include path, so headers are included as "config/app_context.h".
function(pennon_area target)
    cmake_parse_arguments(PARSE_ARGV 1 AREA "" "" "LINKS")
    set(sources)
    foreach(item IN LISTS AREA_UNPARSED_ARGUMENTS)
        if(IS_DIRECTORY "${PROJECT_SOURCE_DIR}/${item}")
            file(GLOB found CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${item}/*.cpp")
            list(APPEND sources ${found})
        elseif(EXISTS "${PROJECT_SOURCE_DIR}/${item}")
            list(APPEND sources "${PROJECT_SOURCE_DIR}/${item}")
        endif()
    endforeach()
    if(sources)
        add_library(${target} STATIC ${sources})
        target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/src")
        target_link_libraries(${target} PUBLIC ${AREA_LINKS})
        target_compile_definitions(${target} PUBLIC
            PENNON_SITE_DOMAIN="${PENNON_SITE_DOMAIN}"
            PENNON_APP_IDENTIFIER="${PENNON_APP_IDENTIFIER}")
    else()
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE "${PROJECT_SOURCE_DIR}/src")
        target_link_libraries(${target} INTERFACE ${AREA_LINKS})
        target_compile_definitions(${target} INTERFACE
            PENNON_SITE_DOMAIN="${PENNON_SITE_DOMAIN}"
            PENNON_APP_IDENTIFIER="${PENNON_APP_IDENTIFIER}")
    endif()
endfunction()
