scope Outer initializer Start
    globals
        private integer x = 1
        keyword Later
    endglobals
    scope Inner
        public function Tell takes nothing returns string
            return SCOPE_PREFIX + I2S(x)
        endfunction
        private function Later takes nothing returns nothing
        endfunction
    endscope
    private function Start takes nothing returns nothing
        call Inner_Tell()
        call Inner_Later()
        debug call I2S(x)
    endfunction
endscope
function Free takes nothing returns nothing
    call Outer_Inner_Tell()
    set Outer_x = 2
endfunction
scope Unclosed
    function Lost takes nothing returns nothing
