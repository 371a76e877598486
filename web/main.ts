console.log('Tessarine Box');
