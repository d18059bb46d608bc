'use strict';
document.getElementById('app').textContent = 'Copperquill';
