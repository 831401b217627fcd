# Disassembles every object of OBJECTS with OBJDUMP and fails on any instruction of SSE3 or
# later, AVX included: the SSE2 route must run on every x86-64 processor. Every object is read,
# not only those named after the route, because SSE2 code also lives in files that hold both
# routes or inline the route's pixel helpers. Run with cmake -P.
if(NOT OBJDUMP)
  message("SSE2 CHECK SKIPPED: objdump is missing (scripts/install-deps.sh installs binutils)")
  return()
endif()
if(NOT OBJECTS)
  message(FATAL_ERROR "no object to check")
endif()
# Whole mnemonics as objdump prints them: a name that only begins like one (hadd for haddps)
# never matches the space that follows the mnemonic. tzcnt is left out: compilers emit
# "rep bsf" for a count of trailing zeros, which objdump prints as tzcnt and every x86-64
# processor runs as bsf.
set(later "(addsubp[sd]|h(add|sub)p[sd]|movddup|movs[hl]dup|lddqu|pshufb|palignr|pabs[bwd]|ph(add|sub)(w|d|sw)|pmaddubsw|pmulhrsw|psign[bwd]|blendv?p[sd]|pblend(w|vb)|dpp[sd]|insertps|extractps|pextr[bdq]|pinsr[bdq]|pm(ax|in)(sb|sd|ud|uw)|pmov[sz]x(bw|bd|bq|wd|wq|dq)|pmuldq|pmulld|ptest|round[ps][sd]|packusdw|pcmpeqq|movntdqa|mpsadbw|phminposuw|pcmpgtq|pcmp[ei]str[im]|crc32[bwlq]?|popcnt|lzcnt|andn|bextr|shlx|shrx|sarx|pdep|pext|aes[a-z]+|pclmul[a-z]+|sha(1|256)[a-z0-9]+|movbe|v[a-z0-9]+)")
set(count 0)
foreach(object IN LISTS OBJECTS)
  get_filename_component(name ${object} NAME)
  # The target's objects include its precompiled header, which holds no code.
  if(NOT name MATCHES "\\.o$")
    continue()
  endif()
  math(EXPR count "${count} + 1")
  execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${object} OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "objdump failed on ${object}")
  endif()
  string(REGEX MATCHALL "\n[ ]+[0-9a-f]+:[ \t]+${later}[ \t\n]" found "${listing}")
  if(found)
    message(FATAL_ERROR "${name} holds instructions beyond SSE2:\n${found}")
  endif()
endforeach()
message("${count} objects hold instructions of SSE2 and before only")
