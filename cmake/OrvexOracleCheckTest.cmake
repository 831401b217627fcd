# Runs cmake/OrvexOracleCheck.cmake with planted generators against a committed file, and fails
# unless the check passes where only the last digits differ and fails, naming the line, where a
# value moved beyond the tolerance, a text, a number's spelling or a line end changed, or a row
# went missing.
# Run with cmake -DSOURCE=<source tree> -DWORK=<scratch folder> -P.
cmake_minimum_required(VERSION 3.25)
set(check ${SOURCE}/cmake/OrvexOracleCheck.cmake)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(committed "kind,value,angle\nexp,1.6115092355943723,0\nexp,0.5,6.123233995736766e-17\ncos,-1.2500000000000002,90\n")

# The planted generator writes TEXT as the oracle, as a generator writes its CSV, unless a
# fourth argument gives the generator's own code; the committed file is ${committed}, the
# check's own relative tolerance ${tolerance} (none: the default).
function(expect_check outcome text what)
  file(WRITE ${WORK}/committed.csv "${committed}")
  file(WRITE ${WORK}/written.txt "${text}")
  set(code "import shutil, sys\nshutil.copyfile('${WORK}/written.txt', sys.argv[1])\n")
  if(ARGC GREATER 3)
    set(code "${ARGV3}")
  endif()
  file(WRITE ${WORK}/generator.py "${code}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSCRIPT=${WORK}/generator.py -DEXPECTED=${WORK}/committed.csv
                          -DOUTPUT=${WORK}/written.csv -DRELATIVE_TOLERANCE=${tolerance} -P ${check}
                  RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
  # CMake wraps a message's lines.
  string(REGEX REPLACE "[ \n]+" " " out "${out}")
  if(out MATCHES "ORACLE SKIPPED")
    message("ORACLE SKIPPED: ${out}")
    return()
  endif()
  if(outcome STREQUAL "passes" AND failed)
    message(FATAL_ERROR "the check fails on ${what}:\n${out}")
  elseif(NOT outcome STREQUAL "passes" AND NOT failed)
    message(FATAL_ERROR "the check passes on ${what}:\n${out}")
  elseif(NOT outcome STREQUAL "passes" AND NOT out MATCHES "${outcome}")
    message(FATAL_ERROR "the check on ${what} does not say \"${outcome}\":\n${out}")
  endif()
endfunction()

expect_check(passes "${committed}" "the same file")
expect_check(passes "kind,value,angle\nexp,1.6115092355943721,0\nexp,0.50000000000000011,0\ncos,-1.25,90.000000000000014\n"
             "last digits rounded otherwise, a noise value at zero")
expect_check(passes "kind,value,angle\nexp,1.6115092355943723,0\nexp,0.5,-1.1e-16\ncos,-1.2500000000000002,90\n"
             "a value that is noise around zero changing its sign")
expect_check("line 2: field 2 is 1.6115092355943723, now 1.6115092355993723"
             "kind,value,angle\nexp,1.6115092355993723,0\nexp,0.5,6.123233995736766e-17\ncos,-1.2500000000000002,90\n"
             "a value moved by 3e-12 of itself")
expect_check("line 3: field 3 is 6.123233995736766e-17, now 1e-09"
             "kind,value,angle\nexp,1.6115092355943723,0\nexp,0.5,1e-09\ncos,-1.2500000000000002,90\n"
             "a value near zero moved by 1e-9")
expect_check("line 4: field 1 is cos, now sin"
             "kind,value,angle\nexp,1.6115092355943723,0\nexp,0.5,6.123233995736766e-17\nsin,-1.2500000000000002,90\n"
             "a text changed")
expect_check("line 4: the file has 4 lines, now 3"
             "kind,value,angle\nexp,1.6115092355943723,0\nexp,0.5,6.123233995736766e-17\n"
             "a row missing")
expect_check("line 3: field 2 is 0.5, now nan"
             "kind,value,angle\nexp,1.6115092355943723,0\nexp,nan,6.123233995736766e-17\ncos,-1.2500000000000002,90\n"
             "a number become nan")
# Only a number's digits may depend on the processor; how the generator spells and separates
# its fields does not, and the C++ readers split lines at '\n' and fields at ','.
expect_check("line 1: field 3 is angle, now 'angle"
             "kind,value,angle\r\nexp,1.6115092355943723,0\r\nexp,0.5,6.123233995736766e-17\r\ncos,-1.2500000000000002,90\r\n"
             "line ends become CRLF")
expect_check("line 4: the file ends with a line break, now without"
             "kind,value,angle\nexp,1.6115092355943723,0\nexp,0.5,6.123233995736766e-17\ncos,-1.2500000000000002,90"
             "the last line break gone")
expect_check("line 5: the file has 4 lines, now 5"
             "${committed}\n"
             "a blank line added at the end")
expect_check("line 2: field 2 is 1.6115092355943723, now \"1.6115092355943723\""
             "kind,value,angle\nexp,\"1.6115092355943723\",0\nexp,0.5,6.123233995736766e-17\ncos,-1.2500000000000002,90\n"
             "a number quoted")
expect_check("line 3: field 3 is 6.123233995736766e-17, now ' 6.123233995736766e-17'"
             "kind,value,angle\nexp,1.6115092355943723,0\nexp,0.5, 6.123233995736766e-17\ncos,-1.2500000000000002,90\n"
             "a number written after a space")
expect_check("line 4: field 3 is 90, now 90.0"
             "kind,value,angle\nexp,1.6115092355943723,0\nexp,0.5,6.123233995736766e-17\ncos,-1.2500000000000002,90.0\n"
             "a number spelled otherwise")
# A least-squares minimum moves with the processor by more than a last bit: its check allows more.
set(tolerance 1e-8)
set(minimum "kind,value\nmin,2.9887594658103178\n")
set(committed "${minimum}")
expect_check(passes "kind,value\nmin,2.988759465768601\n" "a minimum moved by 1.4e-11 of itself")
expect_check("line 2: field 2 is 2.9887594658103178, now 2.98876 \\(relative tolerance 1e-08\\)"
             "kind,value\nmin,2.98876\n" "a minimum moved by 1.4e-7 of itself")
unset(tolerance)
expect_check("line 2: field 2 is 2.9887594658103178, now 2.988759465768601"
             "kind,value\nmin,2.988759465768601\n" "a minimum moved by 1.4e-11 of itself, under the default tolerance")
set(committed "image,exposure\n1e5,0.5\n")
expect_check("line 2: field 1 is 1e5, now 100000" "image,exposure\n100000,0.5\n" "an image named like a number renamed")
set(committed "image,exposure\na,0\n")
expect_check(passes "image,exposure\na,-0\n" "a zero that became a negative zero")
file(WRITE ${WORK}/written.csv "${committed}")
expect_check("wrote no" "" "a generator that writes nothing where an earlier run left the file" "pass\n")
file(REMOVE_RECURSE ${WORK})
message("The oracle check tells last digits from changed values")
