# The common layer is compiled twice from one source list: once for wexa and
# once for fenq. The two builds differ only by a public flavour definition
# (the 16-bit view's scale, the character type of detector parameter names).
#
#   add_flavoured_library(base SOURCES a.cpp b.cpp [LINKS_WEXA ...] [LINKS_FENQ ...] [LINKS ...])
# creates base_wexa (COMMON_FLAVOUR_WEXA=1) and base_fenq (COMMON_FLAVOUR_FENQ=1).
function(add_flavoured_library base)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;LINKS_WEXA;LINKS_FENQ" ${ARGN})
  foreach(flavour wexa fenq)
    string(TOUPPER ${flavour} FLAVOUR)
    set(target ${base}_${flavour})
    add_library(${target} STATIC ${ARG_SOURCES})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_compile_definitions(${target} PUBLIC COMMON_FLAVOUR_${FLAVOUR}=1)
    target_link_libraries(${target} PUBLIC ${ARG_LINKS} ${ARG_LINKS_${FLAVOUR}})
  endforeach()
endfunction()
