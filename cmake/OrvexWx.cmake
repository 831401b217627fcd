# wxWidgets through wx-config: one imported target per library set, so that the
# non-GUI components can link wx base, net and xml without the GUI libraries.

find_program(WX_CONFIG NAMES wx-config REQUIRED)

function(orvex_wx_target target libs)
  execute_process(COMMAND ${WX_CONFIG} --cxxflags ${libs}
                  OUTPUT_VARIABLE cxxflags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${WX_CONFIG} --libs ${libs}
                  OUTPUT_VARIABLE libflags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(cxxflags UNIX_COMMAND "${cxxflags}")
  separate_arguments(libflags UNIX_COMMAND "${libflags}")
  set(includes "")
  set(options "")
  foreach(flag IN LISTS cxxflags)
    if(flag MATCHES "^-I(.*)")
      list(APPEND includes "${CMAKE_MATCH_1}")
    else()
      list(APPEND options "${flag}")
    endif()
  endforeach()
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  # SYSTEM: warnings inside wx headers are not ours to fix.
  target_include_directories(${target} SYSTEM INTERFACE ${includes})
  target_compile_options(${target} INTERFACE ${options})
  target_link_libraries(${target} INTERFACE ${libflags})
endfunction()

orvex_wx_target(wx::base base)
orvex_wx_target(wx::net "net,base")
orvex_wx_target(wx::xml "xml,base")
orvex_wx_target(wx::core "core,base")
orvex_wx_target(wx::html "html,core,base")
orvex_wx_target(wx::gui "std")
# wx-config gives the base set -DwxUSE_GUI=0, and every GUI target also links a base
# library (misc) that passes it on; undefining it after that lets the GUI headers compile.
# A GUI target must therefore list wx::core after the libraries it takes from below.
target_compile_options(wx::core INTERFACE -UwxUSE_GUI)
target_compile_options(wx::html INTERFACE -UwxUSE_GUI)
target_compile_options(wx::gui INTERFACE -UwxUSE_GUI)
