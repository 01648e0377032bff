# cmake -P: the application identifier derived from a few domains.
include("${CMAKE_CURRENT_LIST_DIR}/../../../cmake/app_identifier.cmake")
set(cases
    "pennon.example=example.pennon.desktop"
    "shop.co.uk=uk.co.shop.desktop"
    "localhost=localhost.desktop")
set(failed 0)
foreach(case IN LISTS cases)
    string(REPLACE "=" ";" pair "${case}")
    list(GET pair 0 domain)
    list(GET pair 1 expected)
    pennon_app_identifier("${domain}" identifier)
    if(NOT identifier STREQUAL expected)
        message(SEND_ERROR "${domain}: expected ${expected}, got ${identifier}")
        set(failed 1)
    endif()
endforeach()
if(failed)
    message(FATAL_ERROR "application identifier cases failed")
endif()
